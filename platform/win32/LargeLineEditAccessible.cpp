// The large line entry's accessible object; see LargeLineEditAccessible.h.

#include "platform/win32/LargeLineEditAccessible.h"

#include "platform/win32/LargeLineEdit.h"

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tamsel::win32 {

namespace {

// Spelled out: the MinGW-w64 import library's definition is not the
// system's.
constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Screen readers take the value whole; past this many characters they get
// its beginning.
constexpr std::size_t kValueLimit = 65536;

// Converts in two passes, first to count the UTF-16 units and then to fill a BSTR of just that
// length. A count of zero gives an empty BSTR; null comes back only when the allocation fails. The
// caller owns the result.
BSTR Bstr(std::string_view bytes)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // Given a null source, SysAllocStringLen reserves the length and adds the terminating null
    // itself, so n need not count one.
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(std::max(0, n)));
    if (out != nullptr && n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out, n);
    return out;
}

// CHILDID_SELF is 0, so the type has to be tested first: a VARIANT of another kind may hold zero
// bits in the same union.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's proxy for the window, with the role, name and value of an
// editable text.
class EntryAccessible : public IAccessible {
public:
    // Takes over the caller's reference to the proxy without another AddRef; the destructor gives
    // it back, so the proxy lasts as long as this object.
    EntryAccessible(HWND hwnd, IAccessible* proxy) : hwnd_(hwnd), proxy_(proxy) {}
    virtual ~EntryAccessible() { proxy_->Release(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer answers for
        // all three. Answering the two bases here, not in the proxy, keeps a client that starts
        // from one of them and then asks for IAccessible on this object.
        if (IsEqualGUID(riid, kIidAccessible) || IsEqualGUID(riid, kIidDispatch) || IsEqualGUID(riid, kIidUnknown)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return proxy_->QueryInterface(riid, out); // IOleWindow, IEnumVARIANT
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because no member may be read after the delete.
        // InterlockedDecrement returns the value this very call produced, so just one caller sees
        // 0.
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return proxy_->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override
    {
        return proxy_->GetTypeInfo(i, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override
    {
        return proxy_->GetIDsOfNames(riid, names, n, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* arg) override
    {
        return proxy_->Invoke(id, riid, lcid, flags, params, result, info, arg);
    }

    // IAccessible: what makes it an entry.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        // Role, name and value are answered here only for the entry itself; other child ids go on
        // to the proxy.
        if (!IsSelf(child))
            return proxy_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // The edit is looked up from the window on each call and not kept as a pointer, since a
        // client can hold this COM object after the window is gone. When no edit is found, the
        // proxy answers.
        LargeLineEdit* edit = LargeLineEdit::Of(hwnd_);
        if (!IsSelf(child) || edit == nullptr)
            return proxy_->get_accName(child, name);
        *name = edit->AccessibleName().empty() ? nullptr : Bstr(edit->AccessibleName());
        // S_FALSE with a null string is how MSAA reports that there is no name, as for an entry
        // whose accessible name is empty.
        return *name != nullptr ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        LargeLineEdit* edit = LargeLineEdit::Of(hwnd_);
        if (!IsSelf(child) || edit == nullptr)
            return proxy_->get_accValue(child, value);
        // Bounding the bytes first keeps a huge entry from being converted whole: at most 65,536 *
        // 4 = 262,144 bytes are. At up to four bytes per character that is still enough to fill
        // the 65,536 units allowed.
        const std::string& text = edit->Text();
        // Bytes first, cut to whole characters after converting.
        const std::string_view head = std::string_view(text).substr(0, kValueLimit * 4);
        *value = Bstr(head);
        // In a single-byte code page 262,144 bytes become as many units, which are cut to 65,536
        // here. If the byte limit fell inside a multi-byte character, its damaged end goes with
        // the part cut off.
        if (*value != nullptr && SysStringLen(*value) > kValueLimit) {
            BSTR cut = SysAllocStringLen(*value, static_cast<UINT>(kValueLimit));
            // The shorter string is a copy, so the longer one must be freed here. If that copy
            // could not be allocated, null reaches the return below.
            SysFreeString(*value);
            *value = cut;
        }
        // An empty entry still yields a non-null, empty BSTR, so null here means that memory ran
        // out.
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        LargeLineEdit* edit = LargeLineEdit::Of(hwnd_);
        if (!IsSelf(child) || edit == nullptr)
            return proxy_->put_accValue(child, value);
        // SysStringLen gives 0 for a null BSTR, so a null value acts like an empty one and the
        // text is replaced with nothing.
        const int wide = static_cast<int>(SysStringLen(value));
        // With the length passed explicitly, n counts no terminator; c_str() supplies the one
        // EM_REPLACESEL needs.
        const int n = WideCharToMultiByte(CP_ACP, 0, value, wide, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(std::max(0, n)), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, value, wide, bytes.data(), n, nullptr, nullptr);
        // As typing over the whole text would: an edit that can be undone.
        SendMessageA(hwnd_, EM_SETSEL, 0, -1);
        SendMessageA(hwnd_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.c_str()));
        return S_OK;
    }

    // The rest as the system's proxy answers for the window.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return proxy_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return proxy_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return proxy_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
    {
        return proxy_->get_accDescription(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override
    {
        return proxy_->get_accState(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return proxy_->get_accHelp(child, out); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return proxy_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
    {
        return proxy_->get_accKeyboardShortcut(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return proxy_->get_accFocus(out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return proxy_->get_accSelection(out); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
    {
        return proxy_->get_accDefaultAction(child, out);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return proxy_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override
    {
        return proxy_->accLocation(x, y, w, h, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* out) override
    {
        return proxy_->accNavigate(dir, start, out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override { return proxy_->accHitTest(x, y, out); }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return proxy_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return proxy_->put_accName(child, name); }

private:
    // Starts at 1 for the creator, which releases it once the object has been handed over.
    LONG refs_ = 1;
    HWND hwnd_;
    IAccessible* proxy_;
};

} // namespace

// Wraps the system's client object in an EntryAccessible, which takes over the proxy reference,
// and turns that into the message result. Without a proxy the default window procedure answers, as
// for a plain window.
LRESULT AnswerLargeLineEditAccessible(HWND hwnd, LargeLineEdit&, WPARAM wParam)
{
    IAccessible* proxy = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(&proxy))) ||
        proxy == nullptr)
        return DefWindowProcA(hwnd, WM_GETOBJECT, wParam, static_cast<LPARAM>(OBJID_CLIENT));
    auto* entry = new EntryAccessible(hwnd, proxy);
    const LRESULT answer = LresultFromObject(kIidAccessible, wParam, entry);
    // LresultFromObject holds what references it needs, so the creator's is dropped here. Keeping
    // it would leak one entry for each WM_GETOBJECT answered.
    entry->Release();
    return answer;
}

} // namespace tamsel::win32
