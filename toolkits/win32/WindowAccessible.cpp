// The controls' side for screen readers; see WindowAccessible.h.

#include "toolkits/win32/WindowAccessible.h"

#include <commctrl.h>

#include <algorithm>

namespace tamsel::win32 {

namespace {

// Answers a screen reader's questions about one control by laying the control's own role, name,
// value and state over the system's accessible object for its window. AnswerAsNamedText subclasses
// the window; when WM_GETOBJECT then asks for the client object, NamedTextProc has a
// NamedTextAccessible made around the system's proxy and handed to the reader. Questions about the
// control itself go to the virtual hooks Role, Name, Value, PutValue and ExtraState, while those
// about child elements, and those a hook leaves open, go to the proxy. The object lives by its COM
// reference count and holds one reference to the proxy until it is deleted.
constexpr GUID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

} // namespace

namespace {

// Converts in two passes, the first only to learn the length. Empty or unconvertible bytes give n
// = 0 and so an empty string, not null; null comes back only when the allocation fails. The size
// is passed as an int, so `bytes` has to fit one.
BSTR Bstr(UINT codePage, std::string_view bytes)
{
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(std::max(0, n)));
    if (out != nullptr && n > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out, n);
    return out;
}

} // namespace

BSTR AnsiBstr(std::string_view bytes)
{
    return Bstr(CP_ACP, bytes);
}

BSTR Utf8Bstr(std::string_view text)
{
    return Bstr(CP_UTF8, text);
}

BSTR CappedAnsiBstr(std::string_view bytes)
{
    // Bytes first (a character is at most a few), cut to characters after.
    BSTR value = AnsiBstr(bytes.substr(0, kAccessibleValueLimit * 4));
    // With a limit of 65536, at most 262144 bytes were converted: in a single-byte code page that
    // may be 262144 characters, of which the first 65536 are copied and the longer string freed.
    // If the copy can't be allocated the result is null.
    if (value != nullptr && SysStringLen(value) > kAccessibleValueLimit) {
        BSTR cut = SysAllocStringLen(value, static_cast<UINT>(kAccessibleValueLimit));
        SysFreeString(value);
        value = cut;
    }
    return value;
}

HRESULT WindowAccessible::QueryInterface(REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves for all
    // three.
    if (IsEqualGUID(riid, kIidAccessible) || IsEqualGUID(riid, kIidDispatch) || IsEqualGUID(riid, kIidUnknown)) {
        *out = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    return proxy_->QueryInterface(riid, out); // IOleWindow, IEnumVARIANT
}

ULONG WindowAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG WindowAccessible::Release()
{
    // The count is taken from the decrement's own result: after it another thread may release the
    // last reference, so refs_ must not be read again.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT WindowAccessible::GetTypeInfoCount(UINT* n)
{
    return proxy_->GetTypeInfoCount(n);
}

HRESULT WindowAccessible::GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info)
{
    return proxy_->GetTypeInfo(i, lcid, info);
}

// The ids given here are the proxy's, which is why Invoke must go to the same proxy.
HRESULT WindowAccessible::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids)
{
    return proxy_->GetIDsOfNames(riid, names, n, lcid, ids);
}

HRESULT WindowAccessible::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* info, UINT* arg)
{
    return proxy_->Invoke(id, riid, lcid, flags, params, result, info, arg);
}

// Asks the proxy about the window itself; a failure, or a role that is not a number, becomes the
// plain client role, so that get_accRole has an answer for the control in every case.
long WindowAccessible::Role() const
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    if (SUCCEEDED(proxy_->get_accRole(self, &role)) && role.vt == VT_I4)
        return role.lVal;
    return ROLE_SYSTEM_CLIENT;
}

HRESULT WindowAccessible::get_accRole(VARIANT child, VARIANT* role)
{
    if (!IsSelf(child))
        return proxy_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = Role();
    return S_OK;
}

HRESULT WindowAccessible::get_accName(VARIANT child, BSTR* name)
{
    if (!IsSelf(child))
        return proxy_->get_accName(child, name);
    // A string from Name() passes to the caller, who frees it; null means the control has no name
    // of its own.
    if (BSTR own = Name()) {
        *name = own;
        return S_OK;
    }
    return proxy_->get_accName(child, name);
}

HRESULT WindowAccessible::get_accValue(VARIANT child, BSTR* value)
{
    if (!IsSelf(child))
        return proxy_->get_accValue(child, value);
    // Only null falls through to the proxy: an empty string counts as the control's answer.
    if (BSTR own = Value()) {
        *value = own;
        return S_OK;
    }
    return proxy_->get_accValue(child, value);
}

HRESULT WindowAccessible::put_accValue(VARIANT child, BSTR value)
{
    // A null BSTR is a valid empty string, of length 0, but std::wstring can't be built from a
    // null pointer, hence the L"". Taking the length from the BSTR keeps any embedded nulls.
    if (IsSelf(child) && PutValue(std::wstring(value != nullptr ? value : L"", SysStringLen(value))))
        return S_OK;
    return proxy_->put_accValue(child, value);
}

HRESULT WindowAccessible::get_accState(VARIANT child, VARIANT* state)
{
    // The proxy goes first because the control's bits are merged into its answer: focusable
    // (0x100000) with read-only (0x40) gives 0x100040. Bits can be added this way, not cleared.
    const HRESULT answer = proxy_->get_accState(child, state);
    if (IsSelf(child) && SUCCEEDED(answer) && state->vt == VT_I4)
        state->lVal |= ExtraState();
    return answer;
}

HRESULT WindowAccessible::get_accParent(IDispatch** parent)
{
    return proxy_->get_accParent(parent);
}

HRESULT WindowAccessible::get_accChildCount(long* count)
{
    return proxy_->get_accChildCount(count);
}

HRESULT WindowAccessible::get_accChild(VARIANT child, IDispatch** out)
{
    return proxy_->get_accChild(child, out);
}

HRESULT WindowAccessible::get_accDescription(VARIANT child, BSTR* out)
{
    return proxy_->get_accDescription(child, out);
}

HRESULT WindowAccessible::get_accHelp(VARIANT child, BSTR* out)
{
    return proxy_->get_accHelp(child, out);
}

HRESULT WindowAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic)
{
    return proxy_->get_accHelpTopic(file, child, topic);
}

HRESULT WindowAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* out)
{
    return proxy_->get_accKeyboardShortcut(child, out);
}

HRESULT WindowAccessible::get_accFocus(VARIANT* out)
{
    return proxy_->get_accFocus(out);
}

HRESULT WindowAccessible::get_accSelection(VARIANT* out)
{
    return proxy_->get_accSelection(out);
}

HRESULT WindowAccessible::get_accDefaultAction(VARIANT child, BSTR* out)
{
    return proxy_->get_accDefaultAction(child, out);
}

HRESULT WindowAccessible::accSelect(long flags, VARIANT child)
{
    return proxy_->accSelect(flags, child);
}

HRESULT WindowAccessible::accLocation(long* x, long* y, long* w, long* h, VARIANT child)
{
    return proxy_->accLocation(x, y, w, h, child);
}

HRESULT WindowAccessible::accNavigate(long dir, VARIANT start, VARIANT* out)
{
    return proxy_->accNavigate(dir, start, out);
}

HRESULT WindowAccessible::accHitTest(long x, long y, VARIANT* out)
{
    return proxy_->accHitTest(x, y, out);
}

HRESULT WindowAccessible::accDoDefaultAction(VARIANT child)
{
    return proxy_->accDoDefaultAction(child);
}

HRESULT WindowAccessible::put_accName(VARIANT child, BSTR name)
{
    return proxy_->put_accName(child, name);
}

namespace {

class NamedTextAccessible : public WindowAccessible {
public:
    NamedTextAccessible(HWND hwnd, IAccessible* proxy, const std::string* name)
        : WindowAccessible(hwnd, proxy), name_(name)
    {
    }

protected:
    long Role() const override { return ROLE_SYSTEM_TEXT; }
    // An empty name gives null, so the proxy's name is used instead.
    BSTR Name() const override { return name_->empty() ? nullptr : Utf8Bstr(*name_); }
    BSTR Value() const override
    {
        const int length = GetWindowTextLengthA(Window());
        std::string text(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
        // GetWindowTextA counts the terminator in the buffer size but not in its result: for "abc"
        // the buffer is 4 bytes, 3 are reported, and the resize drops the rest.
        text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextA(Window(), text.data(), length + 1))));
        return CappedAnsiBstr(text);
    }

private:
    const std::string* name_;
};

// Gives DefSubclassProc the three-argument form AnswerGetObject wants for its fallback. It works
// only while NamedTextProc is handling a message, as DefSubclassProc does.
LRESULT SubclassedGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    return DefSubclassProc(hwnd, WM_GETOBJECT, wParam, lParam);
}

LRESULT CALLBACK NamedTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (msg == WM_GETOBJECT) {
        const auto* name = reinterpret_cast<const std::string*>(data);
        return AnswerGetObject(
            hwnd, wParam, lParam, [&](IAccessible* proxy) { return new NamedTextAccessible(hwnd, proxy, name); },
            SubclassedGetObject);
    }
    // The subclass comes off with the window's last message, which is still passed on below. The
    // procedure and the id 7 together identify it, so both must match those in AnswerAsNamedText.
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, NamedTextProc, 7);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

} // namespace

void AnswerAsNamedText(HWND control, const std::string* name)
{
    // A second call for the same control replaces the name pointer rather than adding another
    // subclass, since the procedure and id are the same.
    SetWindowSubclass(control, NamedTextProc, 7, reinterpret_cast<DWORD_PTR>(name));
}

} // namespace tamsel::win32
