#pragma once
// The clipboard service underneath TClipboard, one primitive per call, shaped
// like the classic open/empty/store/get/enumerate clipboard so that each
// windowing system maps onto it directly. Policy (nesting of opens, the zero
// terminator, failure messages) lives in TClipboard, not here.

#include "clipboard/ArrivalWatch.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel {

// Wide enough for any system's format identifiers (X atoms are 29 bits).
using FormatId = std::uint32_t;

// The application's own window, which owns the clipboard while it is open.
using WindowHandle = std::uintptr_t;

// The 8-bit text format (the classic CF_TEXT). Its data ends at its first
// zero byte.
inline constexpr FormatId kTextFormat = 1;

// The UTF-16 text format (the classic CF_UNICODETEXT), for copies of the
// program's own text, which may hold what the 8-bit code page lacks. Its data
// ends at its first zero character. A system that has it offers the same text
// as 8-bit text too.
inline constexpr FormatId kUnicodeTextFormat = 13;

// A memory block made by the system for data to hand to the clipboard. It
// stays writable while it is held; handed over, it is the clipboard's.
class Block {
public:
    virtual ~Block() = default;
    virtual char* Data() = 0;
    virtual std::size_t Size() const = 0;
};
using BlockPtr = std::unique_ptr<Block>;

// A block from the free store, for systems that keep data in the process.
class HeapBlock final : public Block {
public:
    explicit HeapBlock(std::size_t size) : bytes_(size, '\0') {}
    char* Data() override { return bytes_.data(); }
    std::size_t Size() const override { return bytes_.size(); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Thrown by a system when the program holding the clipboard does not let it be
// reached (for instance it never answers a request). TClipboard reports it as
// it reports a clipboard held open by another program.
class ClipboardBusy : public std::exception {
public:
    const char* what() const noexcept override { return "clipboard busy"; }
};

// Thrown by a system when the program holding the clipboard (or a bridge
// standing in for it) refuses to give what it offers: reported as
// ClipboardBusy is. Asked again later (say once the program's window has the
// focus, which some bridges wait for) it may give it.
class ClipboardRefused : public ClipboardBusy {
public:
    const char* what() const noexcept override { return "clipboard read refused"; }
};

// Thrown by a system when the data asked for is larger than it is willing to
// take in (an owner can make a transfer that never ends).
class ClipboardTooLarge : public std::exception {
public:
    const char* what() const noexcept override { return "clipboard data too large"; }
};

// What a format holds, read whole for a view of its bytes.
struct FormatData {
    enum class Kind {
        Absent, // the clipboard does not hold it (any more)
        Bytes,  // a block of memory: `bytes`, every one of them
        Handle, // a handle of a system object, which has no bytes to show
    };
    Kind kind = Kind::Absent;
    std::string bytes;
    // For a handle: what it is a handle of ("a bitmap").
    std::string handleOf;
};

// Who holds the clipboard, as far as the system can tell.
struct OwnerDescription {
    bool owned = false;       // some program holds it
    std::uint64_t window = 0; // the window it holds it with (an X window, an HWND)
    // X11: WM_CLASS (instance and class, '.' between); Windows: the window class.
    std::string windowClass;
    std::string title;
    // X11: the class and title were taken from the window's client leader.
    bool fromLeader = false;
    std::optional<std::uint64_t> pid;
    std::string process; // the process's name, or its executable's

    // Held by a program the system does not name: no window, no process (a
    // Wayland compositor tells only that there is a selection).
    bool Unnamed() const { return owned && window == 0 && !pid && windowClass.empty() && process.empty(); }
};

// How a format's data is text. The plain-text formats (unit 1 for 8-bit text,
// 2 for UTF-16) end at their first zero unit, as Set!'s text does; other
// formats (unit 0) keep every byte. `terminated`: the system stores the text
// with a zero unit after it (and may round the block up), so that what it
// holds is read as the text up to its first zero unit; otherwise the length
// that comes with the data is the text's.
struct TextRule {
    std::size_t unit = 0;
    bool terminated = false;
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

    // A block of exactly `size` bytes, or null when it cannot be had. By
    // default a HeapBlock.
    virtual BlockPtr Alloc(std::size_t size)
    {
        try {
            return std::make_unique<HeapBlock>(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
    }

    // Hands `block` (one of this system's own) over as `format`; from then on
    // it is the clipboard's. The answer is the system's.
    virtual bool SetData(FormatId format, BlockPtr block) = 0;

    // The bytes of `format` as stored, or nothing when the clipboard does not
    // hold it.
    virtual std::optional<std::string> GetData(FormatId format) = 0;
    // The same, telling `watch` of the bytes while they come, where they come
    // in pieces; by default they come at once.
    virtual std::optional<std::string> GetDataWatched(FormatId format, const ArrivalWatch& watch)
    {
        (void)watch;
        return GetData(format);
    }

    // The first `maxBytes` bytes of `format`, and in `size` how many it
    // holds in all; nothing when the clipboard does not hold it. By default
    // all are read; a system that can take part of them does.
    virtual std::optional<std::string> GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size)
    {
        std::optional<std::string> data = GetData(format);
        size = data ? data->size() : 0;
        if (data && data->size() > maxBytes)
            data->resize(maxBytes);
        return data;
    }

    // The bytes of `format` when it holds at most `limit` of them; nothing
    // when it is not held or holds more (then no more than about `limit` is
    // taken in). By default through GetDataHead.
    virtual std::optional<std::string> Read(FormatId format, std::size_t limit)
    {
        std::size_t size = 0;
        std::optional<std::string> data = GetDataHead(format, limit == SIZE_MAX ? limit : limit + 1, size);
        if (!data || size > limit)
            return std::nullopt;
        return data;
    }

    // The formats as far as the read under way has learnt them, without
    // asking the system (so also from inside a read that is telling of its
    // arrival); null where nothing is known, or the system cannot tell.
    virtual const std::vector<FormatId>* KnownOffered() const { return nullptr; }

    virtual int CountFormats() = 0;

    // Whether the last read found the clipboard empty where a bridge to
    // another windowing system may be holding it back until a window of the
    // program has the focus (XWayland's on wlroots does).
    virtual bool MayBeWithheld() const { return false; }

    // Whether the formats offered include text, decided from the list alone
    // (no data is read), while open. By default: the list holds the 8-bit
    // or the UTF-16 text format.
    virtual bool HasText()
    {
        for (const FormatId format : ListFormats())
            if (format == kTextFormat || format == kUnicodeTextFormat)
                return true;
        return false;
    }

    // 0 gives the first format; the last gives 0.
    virtual FormatId EnumFormats(FormatId previous) = 0;

    // The format's name as the system knows it ("" when it has none): the
    // standard name of a predefined format, the registered name of another.
    virtual std::string FormatName(FormatId format)
    {
        (void)format;
        return {};
    }

    // Which clipboard this is, for the user ("X11 clipboard"); "" where
    // there is only one kind.
    virtual std::string Description() { return {}; }

    // Everything `format` holds, while open. By default the bytes GetData
    // gives; a system with formats that are handles says so.
    virtual FormatData ReadFormat(FormatId format)
    {
        FormatData data;
        if (std::optional<std::string> bytes = GetData(format)) {
            data.kind = FormatData::Kind::Bytes;
            data.bytes = std::move(*bytes);
        }
        return data;
    }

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

    // Every format, in the order one enumeration gives them: EnumFormats from
    // 0 until it gives 0, once. A system that holds its list can hand it over.
    virtual std::vector<FormatId> ListFormats()
    {
        std::vector<FormatId> formats;
        for (FormatId format = EnumFormats(0); format != 0; format = EnumFormats(format))
            formats.push_back(format);
        return formats;
    }

    // The format named `name` as FormatName gives it; 0 when the system has
    // none by it. With `make`, a name the system does not know yet is made
    // one (where names are made: an X atom interned, a Windows format
    // registered); without, nothing is made. Needs no open clipboard where
    // the system knows its names itself. By default the classic text
    // formats' names, then the first offered whose FormatName it is.
    virtual FormatId FormatByName(std::string_view name, bool make)
    {
        (void)make;
        if (name == "CF_TEXT")
            return kTextFormat;
        if (name == "CF_UNICODETEXT")
            return kUnicodeTextFormat;
        for (const FormatId format : ListFormats())
            if (FormatName(format) == name)
                return format;
        return 0;
    }

    // Whether `format` is one of the plain-text formats, and how.
    virtual TextRule TextFormatRule(FormatId format)
    {
        if (format == kTextFormat)
            return {1, true};
        if (format == kUnicodeTextFormat)
            return {2, true};
        return {};
    }

    // The most bytes one read takes in, and one format may hold.
    virtual std::size_t MaxDataBytes() const { return std::size_t{256} << 20; }

    // Who holds the clipboard now; nothing when the system cannot tell.
    // Needs no open clipboard.
    virtual std::optional<OwnerDescription> DescribeOwner() { return std::nullopt; }

    // Changes of the clipboard (a new owner, or new content), told by the
    // system as they happen, never by asking it again and again. The first
    // call begins the count at 0 (false when the system cannot tell of
    // changes); WaitForChange then waits until the count is past `seen`, at
    // most `timeout` (a negative one: for as long as it takes), and gives the
    // count.
    virtual bool WatchChanges() { return false; }
    virtual std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout)
    {
        (void)timeout;
        return seen;
    }

    // What this program put on the clipboard, kept for other programs after
    // it ends: true once that is so (a system that keeps the clipboard's
    // content itself has nothing to do).
    virtual bool KeepAfterExit() { return true; }
    // Waits while what this program put on the clipboard is still its own,
    // serving it where the system asks the owner for it; true once another
    // program has taken the clipboard, false when that cannot be waited for.
    virtual bool ServeUntilTaken() { return false; }
};

} // namespace tamsel
