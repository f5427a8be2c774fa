#pragma once
// The X11 CLIPBOARD selection as a ClipboardSystem.
//
// Reading goes through an xcb connection of its own, byte for byte: the
// format identifiers are the atoms of the owner's TARGETS answer in its
// order, and the text is the owner's UTF8_STRING (else its STRING) exactly as
// delivered, INCR transfers included. An owner that makes no progress for two
// seconds makes the call throw ClipboardBusy. While waiting, the toolkit's
// non-input events are processed, so that a clipboard owned by this very
// process keeps answering.
//
// Writing goes through the toolkit's clipboard, which then serves the bytes
// unchanged and hands them to a clipboard manager at exit.

#include "platform/ClipboardSystem.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel {

class X11ClipboardSystem : public ClipboardSystem {
public:
    // How long an owner may go without answering.
    static constexpr std::chrono::milliseconds kPatience{2000};

    X11ClipboardSystem();
    ~X11ClipboardSystem() override;
    X11ClipboardSystem(const X11ClipboardSystem&) = delete;
    X11ClipboardSystem& operator=(const X11ClipboardSystem&) = delete;

    // Fails only when there is no usable display connection.
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    std::optional<Block> Alloc(std::size_t size) override;
    bool SetData(FormatId format, Block block) override;
    std::optional<Block> GetData(FormatId format) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;

    struct Pending;
    std::unique_ptr<Pending> pending_;

    // The owner's formats, asked once per open (the content cannot change
    // for the program while it has the clipboard open), and where the
    // enumeration stands in them.
    const std::vector<FormatId>& Formats();
    std::optional<std::vector<FormatId>> formats_;
    std::size_t cursor_ = 0;

    bool open_ = false;
};

} // namespace tamsel
