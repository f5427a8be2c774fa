#pragma once
// The Windows clipboard (user32), one Win32 call per primitive. The owner
// handed to Open is the program's window (an HWND); blocks are movable,
// shareable global memory, locked while the program fills them. Bytes pass
// as they are stored: nothing is converted or cut here.
//
// The calls are made on a thread of the system's own (ClipboardThread),
// which holds the clipboard open between Open and Close: a read can wait on
// the program that owns the clipboard (it renders the format when asked),
// and so can the emptying (the owner is told). A call that is not done
// within the limit throws ClipboardBusy; its thread is given up and lets go
// of the clipboard, and until the Close that ends that open every call that
// needs it open throws ClipboardBusy at once. The limit holds for an open
// and the calls in it together (one operation), and for a count of formats.
// A read counts only the time in which the owner does not answer: the
// system's copy of a big block, or an owner that renders and still answers,
// may go on up to kMaxTransferMs. Any wait may be cancelled by the user
// (WaitAnswering), and throws ClipboardBusy then too.
//
// A read takes in at most `maxDataBytes` (256 MiB, as on X11), else throws
// ClipboardTooLarge; the text (GetDataWatched of the text format) only up to
// its first zero byte, which is where it ends: the rest of a big block is
// never copied.

#include "clipboard/ClipboardSystem.h"

#include <memory>

namespace tamsel::win32 {

class ClipboardThread;

class Win32ClipboardSystem : public ClipboardSystem {
public:
    // How long an operation may wait on another program.
    static constexpr unsigned kDefaultLimitMs = 2000;
    // How long one read may take in all while its owner answers.
    static constexpr unsigned kMaxTransferMs = 30000;
    // The most bytes one read takes in.
    static constexpr std::size_t kDefaultMaxDataBytes = std::size_t{256} << 20;

    explicit Win32ClipboardSystem(unsigned limitMs = kDefaultLimitMs,
                                  std::size_t maxDataBytes = kDefaultMaxDataBytes);
    ~Win32ClipboardSystem() override;
    Win32ClipboardSystem(const Win32ClipboardSystem&) = delete;
    Win32ClipboardSystem& operator=(const Win32ClipboardSystem&) = delete;

    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    // A GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE) block, locked: its Data is
    // the locked memory. Freed with the block unless it was handed over.
    BlockPtr Alloc(std::size_t size) override;
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    // The text format up to its first zero byte (all the text there is);
    // another format as GetData.
    std::optional<std::string> GetDataWatched(FormatId format, const ArrivalWatch& watch) override;
    // Copies only the head.
    std::optional<std::string> GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
    // The whole walk in one call.
    FormatId FormatAt(int index) override;
    // The standard name (CF_TEXT...) of a predefined format, else the
    // registered one (Win32ClipboardFormats.cpp).
    std::string FormatName(FormatId format) override;
    // Memory formats through GetData (GlobalSize bytes); the formats that
    // are handles of system objects, and the ranges whose handles are the
    // owner's own, as handles.
    FormatData ReadFormat(FormatId format) override;
    // One enumeration in one call.
    std::vector<FormatId> ListFormats() override;

    // Win32ClipboardWatch.cpp: the standard names, else a registered one
    // (registered either way).
    FormatId FormatByName(std::string_view name, bool make) override;
    // CF_TEXT, CF_OEMTEXT and CF_DSPTEXT 8-bit, CF_UNICODETEXT UTF-16, each
    // stored with its terminator.
    TextRule TextFormatRule(FormatId format) override;
    // GetClipboardOwner, its process and executable.
    std::optional<OwnerDescription> DescribeOwner() override;
    // A clipboard format listener (WM_CLIPBOARDUPDATE) on a message-only
    // window of the calling thread, which waits in WaitForChange answering
    // what is sent to it.
    bool WatchChanges() override;
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) override;
    // The system keeps the data (memory blocks, not rendered on request):
    // waits until the window of the last open no longer owns the clipboard.
    bool ServeUntilTaken() override;

    struct Listener;

private:
    template <typename Call>
    auto OnThread(Call call, unsigned limitMs, bool whileOwnerAnswers = false) -> decltype(call());
    // The first `maxBytes` bytes of `format`, or those before its first
    // zero byte, whichever come first; its whole size in `size`.
    std::optional<std::string> Read(FormatId format, std::size_t maxBytes, bool toZero, std::size_t& size);
    // What is left of the current open's limit; ClipboardBusy when its
    // thread was given up.
    unsigned Left() const;

    unsigned limitMs_;
    std::size_t maxDataBytes_;
    unsigned long long deadline_ = 0;
    std::unique_ptr<ClipboardThread> thread_;
    // The thread that held the current open was given up.
    bool lost_ = false;
    WindowHandle owner_ = 0; // of the last open
    std::shared_ptr<Listener> listener_; // made where Listener is complete
};

} // namespace tamsel::win32
