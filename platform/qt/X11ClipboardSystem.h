#pragma once
// The X11 CLIPBOARD selection as a ClipboardSystem.
//
// Reading goes through an xcb connection of its own, byte for byte: the
// format identifiers are the atoms of the owner's TARGETS answer in its
// order, and the text is the owner's UTF8_STRING (else its STRING) exactly as
// delivered, INCR transfers included. While waiting, the toolkit's non-input
// events are processed, so that a clipboard owned by this very process keeps
// answering.
//
// An owner is not trusted to behave:
// - one that makes no progress for `patience` (2 s) makes the call throw
//   ClipboardBusy, and so does one that dies in the middle of a transfer (at
//   once, when the server reports it) or that keeps a transfer going for
//   longer than `maxTransfer` (30 s);
// - a read takes in at most `maxData` (256 MiB): a bigger text, or a
//   transfer that never ends, throws ClipboardTooLarge. While it reads, it
//   holds up to about twice the text (when the owner does not say the size
//   beforehand, the text grows as it comes);
// - at most `maxFormats` (262,144) identifiers are taken from a TARGETS
//   answer; the rest are not listed. An answer that is not a list of atoms
//   (another type, or a format other than 32) counts as no formats.
//
// The TARGETS answer is kept from one open to the next for as long as the
// server has reported no change of the selection's owner (XFixes), so that
// listing many formats one open at a time asks the owner once.
//
// Writing goes through the toolkit's clipboard, which then serves the bytes
// unchanged and hands them to a clipboard manager at exit.

#include "platform/ClipboardSystem.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel {

struct X11ClipboardLimits {
    // How long an owner may go without answering.
    std::chrono::milliseconds patience{2000};
    // How long one transfer may take, however steadily the owner answers.
    std::chrono::milliseconds maxTransfer{30000};
    // The most bytes one read takes in.
    std::size_t maxData = std::size_t{256} << 20;
    // The most format identifiers listed.
    std::size_t maxFormats = std::size_t{1} << 18;
};

class X11ClipboardSystem : public ClipboardSystem {
public:
    X11ClipboardSystem();
    explicit X11ClipboardSystem(const X11ClipboardLimits& limits);
    ~X11ClipboardSystem() override;
    X11ClipboardSystem(const X11ClipboardSystem&) = delete;
    X11ClipboardSystem& operator=(const X11ClipboardSystem&) = delete;

    // Fails only when there is no usable display connection.
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
    FormatId FormatAt(int index) override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;

    struct Pending;
    std::unique_ptr<Pending> pending_;

    // The owner's formats, asked when first needed and then kept while the
    // connection reports no change of owner (within one open, kept in any
    // case); and where the enumeration stands in them.
    struct KnownFormats {
        std::vector<FormatId> list;
        std::uint64_t changes; // the connection's count of owner changes when asked
        // The text, once read, kept with the formats up to kKeptText bytes:
        // a refresh reads it twice (for the listing and for the rich view).
        std::optional<std::optional<std::string>> text;
    };
    static constexpr std::size_t kKeptText = std::size_t{32} << 20;
    const std::vector<FormatId>& Formats();
    void ForgetFormatsIfChanged();
    std::optional<std::string> ConvertFirst(const std::vector<FormatId>& targets);
    std::optional<KnownFormats> formats_;
    std::size_t cursor_ = 0;

    const X11ClipboardLimits limits_;

    bool open_ = false;
};

} // namespace tamsel
