#pragma once
// The clipboard service underneath TClipboard, one primitive per call, shaped
// like the classic open/empty/store/get/enumerate clipboard so that each
// windowing system maps onto it directly. Policy (nesting of opens, the zero
// terminator, failure messages) lives in TClipboard, not here.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace tamsel {

// Wide enough for any system's format identifiers (X atoms are 29 bits).
using FormatId = std::uint32_t;

// The application's own window, which owns the clipboard while it is open.
using WindowHandle = std::uintptr_t;

// The 8-bit text format. Its data ends at its first zero byte.
inline constexpr FormatId CF_TEXT = 1;

// A memory block handed to or taken from the clipboard.
using Block = std::string;

// Thrown by a system when the program holding the clipboard does not let it be
// reached (for instance it never answers a request). TClipboard reports it as
// it reports a clipboard held open by another program.
class ClipboardBusy : public std::exception {
public:
    const char* what() const noexcept override { return "clipboard busy"; }
};

// Thrown by a system when the data asked for is larger than it is willing to
// take in (an owner can make a transfer that never ends).
class ClipboardTooLarge : public std::exception {
public:
    const char* what() const noexcept override { return "clipboard data too large"; }
};

// Every call may throw ClipboardBusy or ClipboardTooLarge, except Open (which
// answers false instead) and Close.
class ClipboardSystem {
public:
    virtual ~ClipboardSystem() = default;

    // False when another program holds the clipboard open (or there is no
    // clipboard to be had).
    virtual bool Open(WindowHandle owner) = 0;
    virtual void Close() = 0;

    // Drops every format. The answer is the system's; callers may ignore it.
    virtual bool Empty() = 0;

    // A block of exactly `size` bytes, or nothing when it cannot be had.
    // By default from the free store.
    virtual std::optional<Block> Alloc(std::size_t size)
    {
        try {
            return Block(size, '\0');
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        } catch (const std::length_error&) {
            return std::nullopt;
        }
    }

    // Hands `block` over as `format`; from then on it is the clipboard's.
    virtual bool SetData(FormatId format, Block block) = 0;

    // The data of `format`, or nothing when the clipboard does not hold it.
    virtual std::optional<Block> GetData(FormatId format) = 0;

    virtual int CountFormats() = 0;

    // 0 gives the first format; the last gives 0.
    virtual FormatId EnumFormats(FormatId previous) = 0;

    // What EnumFormats gives when called with 0 and then `index` more times,
    // each time with the previous answer. This walks; a system that holds its
    // list can answer at once.
    virtual FormatId FormatAt(int index)
    {
        FormatId format = EnumFormats(0);
        for (int i = 0; i < index; ++i)
            format = EnumFormats(format);
        return format;
    }
};

} // namespace tamsel
