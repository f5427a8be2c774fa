#pragma once
// The one process-wide clipboard object. Every operation opens the clipboard
// before its work and closes it after, also when the work fails; opens nest,
// so an outer Open()/Close() pair (or a ClipboardOpen scope) spans several.
// Failures are ClipboardError exceptions carrying the message shown to the user.

#include "clipboard/ClipboardSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel {

class TClipboard {
public:
    explicit TClipboard(std::unique_ptr<ClipboardSystem> system, WindowHandle owner = 0);

    // Throws ClipboardError("Cannot open clipboard") when it cannot be opened.
    void Open();
    void Close();

    // The text up to its first zero byte; empty when the clipboard holds none.
    // `watch` is told of the text while it arrives, where it comes in pieces
    // (never past the first zero byte), so that a view can begin on it.
    std::string GetAsText(const ArrivalWatch& watch = {});

    // Replaces the whole content with `bytes` as text, followed by one zero byte.
    // When the block cannot be made the content is left as it was.
    void SetAsText(std::string_view bytes);

    // The same with UTF-16 `text` as kUnicodeTextFormat, followed by one zero
    // character (two zero bytes).
    void SetAsUnicodeText(std::u16string_view text);

    // Does not open the clipboard.
    int FormatCount();

    // Whether there is text to paste, from the formats alone (nothing of
    // the text is read): for a menu's Paste.
    bool HasText();

    // The identifier at `index`, enumerated afresh from the first format:
    // one past the last gives 0, and higher indexes start over.
    FormatId Formats(int index);

    // Every format's identifier, in the system's order, from one open and one
    // enumeration: no other program can change the list between its entries.
    std::vector<FormatId> FormatList();

    // The bytes of `format` as stored, or nothing when the clipboard does not
    // hold it: for a view that takes more than the text (a rich-text paste).
    std::optional<std::string> GetData(FormatId format);
    // Its first `maxBytes` bytes, and in `size` how many it holds in all: a
    // view that keeps only the beginning of a big text need not read it all.
    std::optional<std::string> GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size);

    // The bytes of `format` when it holds at most `limit`; nothing when it
    // is not held or holds more, which is not taken in whole.
    std::optional<std::string> Read(FormatId format, std::size_t limit);

    // The formats as far as the read under way has learnt them (a view told
    // of a text's arrival asks); null when that is not known. Does not open
    // the clipboard or ask the system anything.
    const std::vector<FormatId>* KnownFormats() const { return system_->KnownOffered(); }

    // The format's name ("" for none). Does not open the clipboard.
    std::string FormatName(FormatId format);

    // The format named `name` ("text/html", "CF_DIB"), or 0 when the system
    // has none by that name; with `make`, one the system does not know yet
    // is made where it makes names (ClipboardSystem::FormatByName). Does not
    // open the clipboard.
    FormatId FormatByName(std::string_view name, bool make = false);

    // Every byte `format` holds, zeros included, or that it is a handle, or
    // that it is not held.
    FormatData ReadFormat(FormatId format);

    // Which clipboard this is, for the user ("" where there is one kind).
    std::string Description() { return system_->Description(); }
    // Replaces the whole content with every one of `formats` at once, each
    // format's bytes exactly as given (a plain-text format's terminator is
    // the caller's). Nothing changes when a block cannot be made. Gives the
    // formats the system refused, in order.
    std::vector<FormatId> SetFormats(const std::vector<std::pair<FormatId, std::string_view>>& formats);

    // Does not open the clipboard.
    TextRule TextFormatRule(FormatId format);
    std::size_t MaxDataBytes() const { return system_->MaxDataBytes(); }
    // Who holds the clipboard; nothing when the system cannot tell. Does not
    // open the clipboard.
    std::optional<OwnerDescription> Owner();
    // Changes as the system tells of them (ClipboardSystem::WatchChanges).
    bool WatchChanges();
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout);
    // What this program put, kept after it ends; true once it is.
    bool KeepAfterExit();
    // Serves what this program put until another program takes the
    // clipboard; false when that cannot be waited for.
    bool ServeUntilTaken();

    ClipboardSystem& System() { return *system_; }
    int OpenCount() const { return openCount_; }
    void SetOwner(WindowHandle owner) { owner_ = owner; }

private:
    // Replaces the whole content with `data` and `terminator` zero bytes as
    // `format`.
    void SetAs(FormatId format, std::string_view data, std::size_t terminator);

    std::unique_ptr<ClipboardSystem> system_;
    WindowHandle owner_;
    int openCount_ = 0;
    bool emptied_ = false; // the clipboard was emptied during the current open
};

// Keeps the clipboard open for the life of the scope.
class ClipboardOpen {
public:
    explicit ClipboardOpen(TClipboard& clipboard) : clipboard_(clipboard) { clipboard_.Open(); }
    ~ClipboardOpen() { clipboard_.Close(); }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;

private:
    TClipboard& clipboard_;
};

// The process-wide clipboard, made on first use by the registered factory
// (the application registers the platform's). Without one, every operation
// fails as a clipboard that cannot be opened does.
TClipboard* Clipboard();

// Whether the last clipboard operation failed because the owner refused to
// give what it offers (reported as a clipboard that cannot be opened).
bool ClipboardReadRefused();
// Whether the clipboard's last read found it empty where it may yet be
// held back from a program none of whose windows has had the focus.
bool ClipboardMayBeWithheld();

// Puts `clipboard` in place of the process-wide one (tests run on a memory
// system this way). Returns the previous one.
std::unique_ptr<TClipboard> SetClipboard(std::unique_ptr<TClipboard> clipboard);

// What makes the process-wide clipboard on first use.
using ClipboardFactory = std::function<std::unique_ptr<TClipboard>()>;
void SetClipboardFactory(ClipboardFactory factory);

// The selections a desktop may keep besides the clipboard: X11 has a primary
// selection (what is selected, pasted with the middle button) and a secondary
// one; Windows has neither.
enum class Selection { Clipboard, Primary, Secondary };

// The process-wide object of `selection`, read and written as the clipboard
// is, made on first use by the registered factory: Clipboard() for the
// clipboard, and null for a selection the system does not have.
TClipboard* SelectionClipboard(Selection selection);

// What makes the object of a selection other than the clipboard; it answers
// null for one the system does not have. Setting one ends the objects the
// previous one made.
using SelectionFactory = std::function<std::unique_ptr<TClipboard>(Selection)>;
void SetSelectionFactory(SelectionFactory factory);

} // namespace tamsel
