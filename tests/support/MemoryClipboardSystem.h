#pragma once
// A clipboard kept in memory that behaves like the classic one: formats in the
// order they were first stored, enumeration from 0 to the first and from the
// last to 0, and one opener at a time. Tests drive TClipboard with it and play
// "another program" through the methods below the interface.

#include "clipboard/ClipboardSystem.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {

class MemoryClipboardSystem : public ClipboardSystem {
public:
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    BlockPtr Alloc(std::size_t size) override;
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
    std::string FormatName(FormatId format) override;

    // The name the system gives `format`.
    void NameFormat(FormatId format, std::string name) { names_.emplace_back(format, std::move(name)); }

    // Another program opens the clipboard and keeps it open until it closes it.
    void HoldOpen() { heldByOther_ = true; }
    void Release() { heldByOther_ = false; }

    // Another program replaces the whole content.
    void Replace(std::vector<std::pair<FormatId, std::string>> formats) { formats_ = std::move(formats); }
    const std::vector<std::pair<FormatId, std::string>>& Content() const { return formats_; }

    // Makes every following Alloc fail (or succeed again).
    void FailAlloc(bool fail) { failAlloc_ = fail; }

    // Makes every following call that reaches the content throw ClipboardBusy,
    // as a holder that never answers does.
    void Unresponsive(bool unresponsive) { unresponsive_ = unresponsive; }

    // Runs `reading` whenever the content is read.
    void WhenRead(std::function<void()> reading) { whenRead_ = std::move(reading); }

    bool IsOpen() const { return open_; }
    WindowHandle Opener() const { return opener_; }

    // How often each primitive was called, for checking the open/close pairing.
    struct Calls {
        int open = 0;
        int close = 0;
        int empty = 0;
        int setData = 0;
    };
    const Calls& CallCounts() const { return calls_; }

private:
    void CheckResponsive() const;

    std::vector<std::pair<FormatId, std::string>> formats_;
    std::vector<std::pair<FormatId, std::string>> names_;
    bool open_ = false;
    WindowHandle opener_ = 0;
    bool heldByOther_ = false;
    bool failAlloc_ = false;
    bool unresponsive_ = false;
    Calls calls_;
    std::function<void()> whenRead_;
};

} // namespace tamsel
