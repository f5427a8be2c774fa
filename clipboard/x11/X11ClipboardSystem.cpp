// The X11 clipboard as a ClipboardSystem: the reader and the owner put
// together, and what one refresh learns.

#include "clipboard/x11/X11ClipboardSystem.h"

#include "clipboard/TClipboard.h"
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11SelectionOwner.h"
#include "clipboard/x11/X11SelectionWatch.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

namespace tamsel {

// What the current refresh has learnt of the clipboard.
struct X11ClipboardSystem::Moment {
    std::uint64_t changes = 0; // the reader's count of owner changes when asked
    std::vector<FormatId> formats;
    std::size_t cursor = 0; // where the enumeration stands
    enum class Text { Unread, None, Whole, Taken } text = Text::Unread;
    std::string whole; // while Whole
    std::string head;  // once Taken: its first kHeadBytes
    bool headIsAll = false;
};

namespace {

// What the paste takes of the text at most, with room to spare: 64K
// characters of up to four bytes.
constexpr std::size_t kHeadBytes = std::size_t{1} << 20;

} // namespace

X11ClipboardSystem::X11ClipboardSystem() : X11ClipboardSystem(Selection::Clipboard) {}

X11ClipboardSystem::X11ClipboardSystem(const X11ClipboardLimits& limits)
    : X11ClipboardSystem(Selection::Clipboard, limits)
{
}

X11ClipboardSystem::X11ClipboardSystem(Selection selection, const X11ClipboardLimits& limits)
    : limits_(limits), selection_(selection), reader_(limits, selection)
{
    // The loop about to wait means the command that read has ended; not so
    // while a read of ours lets the loop run.
    idleWatch_ = CurrentHostLoop().WhenIdle([this] {
        if (!reader_.Waiting())
            moment_.reset();
    });
}

X11ClipboardSystem::~X11ClipboardSystem()
{
    idleWatch_.reset();
    reader_.ServeWhileWaiting(nullptr);
    HandOver();
}

void X11ClipboardSystem::HandOver()
{
    if (selection_ != Selection::Clipboard || !owner_ || !owner_->Owning() || !owner_->OwnsNow())
        return;
    const std::shared_ptr<const std::string> text = owner_->Text();
    if (!text || text->empty() || text->front() == '\0')
        return; // an empty clipboard is not worth keeping alive
    if (owner_->HandToManager())
        return;
    StartClipboardKeeper(*text, limits_);
}

void X11ClipboardSystem::Forget()
{
    moment_.reset();
}

bool X11ClipboardSystem::Owning() const
{
    return owner_ && owner_->Owning();
}

std::size_t X11ClipboardSystem::Transfers() const
{
    return owner_ ? owner_->Transfers() : 0;
}

bool X11ClipboardSystem::Open(WindowHandle)
{
    if (!reader_.Usable())
        return false;
    open_ = true;
    emptied_ = false;
    published_ = false;
    return true;
}

void X11ClipboardSystem::Close()
{
    // Emptied and nothing stored: the clipboard is taken over with no content.
    if (emptied_ && !published_) {
        if (!owner_)
            owner_ = X11SelectionOwner::Make(limits_, selection_);
        if (owner_) {
            reader_.ServeWhileWaiting(owner_.get());
            owner_->Own(nullptr);
        }
        moment_.reset();
    }
    if (!idleWatch_)
        moment_.reset();
    emptied_ = false;
    published_ = false;
    open_ = false;
}

bool X11ClipboardSystem::Empty()
{
    if (!open_)
        return false;
    emptied_ = true;
    moment_.reset();
    return true;
}

bool X11ClipboardSystem::SetData(FormatId format, BlockPtr block)
{
    // Blocks are the default ones, from the free store: their bytes are
    // served as they are, not copied.
    auto* heap = dynamic_cast<HeapBlock*>(block.get());
    if (!open_ || heap == nullptr || format == 0)
        return false;
    moment_.reset();
    if (!owner_)
        owner_ = X11SelectionOwner::Make(limits_, selection_);
    if (!owner_)
        return false;
    reader_.ServeWhileWaiting(owner_.get());
    auto bytes = std::make_shared<const std::string>(std::move(heap->Bytes()));
    if (format == kTextFormat) {
        published_ = true;
        return owner_->Own(std::move(bytes));
    }
    // Stored with those stored before in this open, without taking the
    // selection again.
    if (std::exchange(published_, true) && owner_->Owning())
        return owner_->Add({static_cast<xcb_atom_t>(format), std::move(bytes)});
    return owner_->Own(std::vector<X11SelectionOwner::Offer>{{static_cast<xcb_atom_t>(format), std::move(bytes)}});
}

X11SelectionWatch* X11ClipboardSystem::Watch()
{
    if (watch_ && watch_->Broken())
        watch_.reset();
    if (!watch_)
        watch_ = X11SelectionWatch::Make(selection_);
    return watch_.get();
}

FormatId X11ClipboardSystem::FormatByName(std::string_view name, bool make)
{
    // On the reader's connection, which a window has open already.
    if (!reader_.Usable())
        throw ClipboardBusy();
    return reader_.Intern(name, make);
}

TextRule X11ClipboardSystem::TextFormatRule(FormatId format)
{
    if (format == kTextFormat)
        return {1, false};
    X11SelectionWatch* watch = Watch();
    if (!watch)
        return {};
    const X11Atoms& a = watch->Atoms();
    for (const xcb_atom_t text : {a.utf8String, xcb_atom_t{XCB_ATOM_STRING}, a.text, a.textPlain, a.textPlainUtf8})
        if (format == text)
            return {1, false};
    return {};
}

std::optional<OwnerDescription> X11ClipboardSystem::DescribeOwner()
{
    X11SelectionWatch* watch = Watch();
    if (!watch)
        throw ClipboardBusy();
    return watch->Describe();
}

bool X11ClipboardSystem::WatchChanges()
{
    X11SelectionWatch* watch = Watch();
    return watch && watch->Watch();
}

std::uint64_t X11ClipboardSystem::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    if (!watch_)
        return seen;
    const std::uint64_t count = watch_->Wait(seen, timeout);
    if (watch_->Broken())
        throw ClipboardBusy();
    return count;
}

bool X11ClipboardSystem::KeepAfterExit()
{
    if (!owner_ || !owner_->Owning() || !owner_->OwnsNow())
        return true; // nothing of ours is left to keep
    std::vector<KeptFormat> formats;
    for (const X11SelectionOwner::Offer& offer : owner_->Offers())
        formats.push_back({owner_->AtomName(offer.target), offer.bytes});
    if (formats.empty())
        return true;
    if (!StartClipboardKeeper(formats, selection_, limits_))
        return false;
    // Once the keeper has taken it, this owner has nothing left to hand over.
    owner_->OwnsNow();
    return true;
}

bool X11ClipboardSystem::ServeUntilTaken()
{
    if (!owner_)
        return false;
    owner_->Serve();
    return true;
}

X11ClipboardSystem::Moment& X11ClipboardSystem::Now()
{
    reader_.Drain();
    if (moment_ && moment_->changes != reader_.Changes())
        moment_.reset();
    if (!moment_) {
        // Counted before asking: a change reported while the answer comes
        // makes it count as old.
        auto moment = std::make_unique<Moment>();
        moment->changes = reader_.Changes();
        moment->formats = reader_.Targets(limits_.maxFormats);
        moment_ = std::move(moment);
    }
    return *moment_;
}

std::optional<std::string> X11ClipboardSystem::ReadText(const ArrivalWatch& watch)
{
    const Moment& now = Now();
    std::vector<FormatId> targets;
    for (const FormatId text : {FormatId{reader_.Atoms().utf8String}, FormatId{XCB_ATOM_STRING}})
        if (std::find(now.formats.begin(), now.formats.end(), text) != now.formats.end())
            targets.push_back(text);
    return ConvertFirst(targets, limits_.maxDataBytes, watch);
}

std::optional<std::string> X11ClipboardSystem::GetData(FormatId format)
{
    return GetDataWatched(format, {});
}

std::optional<std::string> X11ClipboardSystem::GetDataWatched(FormatId format, const ArrivalWatch& watch)
{
    if (!open_)
        return std::nullopt;
    if (format != kTextFormat) {
        std::optional<X11SelectionReader::Reply> reply = reader_.Convert(format, limits_.maxDataBytes, watch);
        if (reply && reply->cut)
            throw ClipboardTooLarge();
        if (reply && reply->refused) {
            // A failed read of a format the owner listed; one it did not
            // list it does not hold.
            const std::vector<FormatId>& listed = Now().formats;
            if (std::find(listed.begin(), listed.end(), format) == listed.end())
                return std::nullopt;
            throw ClipboardRefused();
        }
        if (!reply)
            return std::nullopt;
        return std::move(reply->data);
    }
    Moment& now = Now();
    using Text = Moment::Text;
    switch (now.text) {
    case Text::None:
        return std::nullopt;
    case Text::Whole: {
        // Handed over as it came in; the paste keeps its head.
        now.head.assign(now.whole, 0, std::min(kHeadBytes, now.whole.size()));
        now.headIsAll = now.head.size() == now.whole.size();
        now.text = Text::Taken;
        return std::exchange(now.whole, std::string());
    }
    case Text::Taken:
        if (now.headIsAll)
            return now.head;
        break; // taken already: asked for again, it is read again
    case Text::Unread:
        break;
    }
    const std::uint64_t changes = now.changes;
    std::optional<std::string> text = ReadText(watch);
    // Kept only while it is known to be the text of the formats still held.
    if (moment_ && moment_->changes == changes && reader_.Changes() == changes) {
        if (!text) {
            moment_->text = Text::None;
        } else {
            moment_->head.assign(*text, 0, std::min(kHeadBytes, text->size()));
            moment_->headIsAll = moment_->head.size() == text->size();
            moment_->text = Text::Taken;
        }
    }
    return text;
}

std::optional<std::string> X11ClipboardSystem::TextHead(std::size_t maxBytes)
{
    if (!open_)
        return std::nullopt;
    Moment& now = Now();
    using Text = Moment::Text;
    if (now.text == Text::Unread || (now.text == Text::Taken && !now.headIsAll && now.head.size() < maxBytes)) {
        const std::uint64_t changes = now.changes;
        std::optional<std::string> text = ReadText();
        if (!moment_ || moment_->changes != changes || reader_.Changes() != changes) {
            if (!text)
                return std::nullopt;
            text->resize(std::min(text->size(), maxBytes));
            return text;
        }
        moment_->text = text ? Text::Whole : Text::None;
        if (text)
            moment_->whole = std::move(*text);
    }
    switch (moment_->text) {
    case Text::Whole:
        return moment_->whole.substr(0, maxBytes);
    case Text::Taken:
        return moment_->head.substr(0, maxBytes);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> X11ClipboardSystem::GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size)
{
    if (format != kTextFormat)
        return ClipboardSystem::GetDataHead(format, maxBytes, size);
    std::optional<std::string> head = TextHead(maxBytes);
    size = head ? head->size() : 0;
    return head;
}

std::optional<std::string> X11ClipboardSystem::Read(FormatId target, std::size_t maxBytes)
{
    if (!open_ || !reader_.Usable())
        return std::nullopt;
    std::optional<X11SelectionReader::Reply> reply = reader_.Convert(target, maxBytes);
    if (!reply || reply->cut || reply->refused)
        return std::nullopt;
    return std::move(reply->data);
}

const std::vector<FormatId>& X11ClipboardSystem::Offered()
{
    return Now().formats;
}

const std::vector<FormatId>* X11ClipboardSystem::KnownOffered() const
{
    return moment_ ? &moment_->formats : nullptr;
}

FormatId X11ClipboardSystem::Atom(std::string_view name)
{
    return reader_.Usable() ? reader_.Intern(name) : 0;
}

std::optional<std::string> X11ClipboardSystem::ConvertFirst(const std::vector<FormatId>& targets, std::size_t limit,
                                                            const ArrivalWatch& watch)
{
    // A text the owner offers but then refuses leaves the other one to try;
    // refused them all, the read failed.
    bool refused = false;
    for (const FormatId target : targets) {
        std::optional<X11SelectionReader::Reply> reply = reader_.Convert(target, limit, watch);
        if (reply && reply->cut)
            throw ClipboardTooLarge();
        if (reply && reply->refused) {
            refused = true;
            continue;
        }
        if (reply)
            return std::move(reply->data);
        return std::nullopt; // nobody owns it now
    }
    if (refused)
        throw ClipboardRefused();
    return std::nullopt;
}

bool X11ClipboardSystem::MayBeWithheld() const
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return reader_.Unowned() && wayland != nullptr && *wayland != '\0';
}

bool X11ClipboardSystem::HasText()
{
    if (!open_)
        return false;
    const std::vector<FormatId>& formats = Now().formats;
    for (const FormatId text : {FormatId{reader_.Atoms().utf8String}, FormatId{XCB_ATOM_STRING}})
        if (std::find(formats.begin(), formats.end(), text) != formats.end())
            return true;
    return false;
}

int X11ClipboardSystem::CountFormats()
{
    // Not opened for.
    if (!open_) {
        if (!reader_.Usable())
            throw ClipboardBusy();
        if (!idleWatch_)
            moment_.reset();
    }
    return static_cast<int>(std::min<std::size_t>(Now().formats.size(), INT32_MAX));
}

FormatId X11ClipboardSystem::EnumFormats(FormatId previous)
{
    if (!open_)
        return 0;
    Moment& now = Now();
    const std::vector<FormatId>& formats = now.formats;
    // Walking on from the last answer takes one step, whatever the length
    // (and follows an owner that names a format twice).
    std::size_t next = 0;
    if (previous != 0) {
        if (now.cursor < formats.size() && formats[now.cursor] == previous)
            next = now.cursor + 1;
        else
            next = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), previous) -
                                            formats.begin()) + 1;
    }
    if (next >= formats.size())
        return 0;
    now.cursor = next;
    return formats[next];
}

FormatId X11ClipboardSystem::FormatAt(int index)
{
    if (!open_)
        return 0;
    // The walk gives each format in turn, then 0, then starts over.
    Moment& now = Now();
    const std::vector<FormatId>& formats = now.formats;
    const std::size_t position = static_cast<std::size_t>(std::max(index, 0)) % (formats.size() + 1);
    if (position == formats.size())
        return 0;
    now.cursor = position;
    return formats[position];
}

std::string X11ClipboardSystem::FormatName(FormatId format)
{
    if (format == 0 || !reader_.Usable())
        return {};
    return reader_.AtomName(static_cast<xcb_atom_t>(format));
}

std::vector<FormatId> X11ClipboardSystem::ListFormats()
{
    if (!open_)
        return {};
    return Now().formats;
}

std::string X11ClipboardSystem::Description()
{
    const char* name = selection_ == Selection::Primary ? "PRIMARY" : selection_ == Selection::Secondary ? "SECONDARY" : "CLIPBOARD";
    return std::string("X11 clipboard (") + name + " selection)";
}

} // namespace tamsel
