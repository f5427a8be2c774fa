#pragma once
// What the program's controls tell screen readers (MSAA), over the system's
// own accessible object for their window (CreateStdAccessibleObject): a
// control answers for itself only what makes it what it is (its role, its
// name from the label beside it, its value, its state), and the system's
// proxy answers the rest (place, parent, navigation, focus). One class for
// the entry, the byte and format views and the rich-text view.

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <string_view>

namespace tamsel::win32 {

// Spelled out: an import library of MinGW-w64 defines it wrongly.
inline constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Screen readers take a value whole; past this many characters they get its
// beginning (the same cap as on Linux).
inline constexpr std::size_t kAccessibleValueLimit = 65536;

// A string of the ANSI code page (clipboard data), or of the program's own
// text (UTF-8: captions, so the names from labels), for a reader.
BSTR AnsiBstr(std::string_view bytes);
BSTR Utf8Bstr(std::string_view text);
// At most the first kAccessibleValueLimit characters of `bytes`.
BSTR CappedAnsiBstr(std::string_view bytes);

class WindowAccessible : public IAccessible {
public:
    // Takes `proxy`'s reference.
    WindowAccessible(HWND hwnd, IAccessible* proxy) : hwnd_(hwnd), proxy_(proxy) {}
    virtual ~WindowAccessible() { proxy_->Release(); }
    WindowAccessible(const WindowAccessible&) = delete;
    WindowAccessible& operator=(const WindowAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, as the proxy's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* arg) override;

    // IAccessible: the control's own answers for itself, the proxy's for the rest.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;

protected:
    // The control's answers for itself; by default the proxy's.
    virtual long Role() const;
    // The name, or null for the proxy's.
    virtual BSTR Name() const { return nullptr; }
    // The value, or null for the proxy's.
    virtual BSTR Value() const { return nullptr; }
    // A value set by a reader; false for the proxy's way.
    virtual bool PutValue(const std::wstring&) { return false; }
    // Added to the proxy's state (STATE_SYSTEM_READONLY, say).
    virtual long ExtraState() const { return 0; }

    HWND Window() const { return hwnd_; }

private:
    LONG refs_ = 1;
    HWND hwnd_;
    IAccessible* proxy_;
};

// The answer to WM_GETOBJECT: for the client object, `make(proxy)` over the
// system's proxy for `hwnd` (the result's reference is handed over); any
// other object as the window procedure `fallback` answers.
template <class Make>
LRESULT AnswerGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam, Make make, LRESULT (*fallback)(HWND, WPARAM, LPARAM))
{
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT))
        return fallback(hwnd, wParam, lParam);
    IAccessible* proxy = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(&proxy))) ||
        proxy == nullptr)
        return fallback(hwnd, wParam, lParam);
    WindowAccessible* object = make(proxy);
    const LRESULT answer = LresultFromObject(kIidAccessible, wParam, object);
    object->Release();
    return answer;
}

// Makes a system control (the rich edit, say) answer screen readers as a
// text named `*name`, whose value is its window text up to the cap; the
// name is read at each question, so it may change. `name` must outlive the
// window.
void AnswerAsNamedText(HWND control, const std::string* name);

} // namespace tamsel::win32
