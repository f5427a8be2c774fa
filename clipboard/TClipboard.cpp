/*
 * Carries the program's clipboard requests to a ClipboardSystem and turns its failures into
 * ClipboardError with a message for the user. Openings nest by a count, and only the outermost one
 * reaches the system. Writers fill their blocks first, then empty the clipboard once per outermost
 * opening, then hand the blocks over, so several writes inside one opening add up. The clipboard
 * and the two selections are objects shared by the whole process, made on first request by
 * whichever factory is registered then.
 */
#include "clipboard/TClipboard.h"

#include "clipboard/Exception.h"

#include <algorithm>
#include <utility>

namespace tamsel {

namespace {

constexpr const char* kCannotOpen = "Cannot open clipboard";
constexpr const char* kNoMemory = "Not enough memory for the clipboard text";
constexpr const char* kTooLarge = "Clipboard text too large";

// Runs one call into the system, reporting an unreachable clipboard the way a
// clipboard held open by another program is reported.
bool& LastRefused()
{
    static bool refused = false;
    return refused;
}

// Clears the flag before each call, so it tells only of the latest call made through here. A
// refusal and a busy clipboard give the same message and differ only in the flag; exceptions of
// other types pass through unchanged.
template <typename Call>
auto Reach(Call&& call) -> decltype(call())
{
    LastRefused() = false;
    try {
        return call();
    } catch (const ClipboardRefused&) {
        LastRefused() = true;
        throw ClipboardError(kCannotOpen);
    } catch (const ClipboardBusy&) {
        throw ClipboardError(kCannotOpen);
    } catch (const ClipboardTooLarge&) {
        throw ClipboardError(kTooLarge);
    }
}

std::unique_ptr<TClipboard>& Instance()
{
    static std::unique_ptr<TClipboard> instance;
    return instance;
}

ClipboardFactory& Factory()
{
    static ClipboardFactory factory;
    return factory;
}

// Stands in for a clipboard when no platform has registered one.
class NoClipboardSystem : public ClipboardSystem {
public:
    bool Open(WindowHandle) override { return false; }
    void Close() override {}
    bool Empty() override { return false; }
    bool SetData(FormatId, BlockPtr) override { return false; }
    std::optional<std::string> GetData(FormatId) override { return std::nullopt; }
    // FormatCount asks without opening first, so returning 0 would look like an empty clipboard;
    // throwing gives the same message as a failed opening.
    int CountFormats() override { throw ClipboardBusy(); }
    FormatId EnumFormats(FormatId) override { return 0; }
};

} // namespace

TClipboard::TClipboard(std::unique_ptr<ClipboardSystem> system, WindowHandle owner)
    : system_(std::move(system)), owner_(owner)
{
}

// The count rises only after the system has opened, so a failed opening leaves it at 0 and needs
// no Close. Inner openings leave `emptied_` alone, which lets later writes join earlier ones.
void TClipboard::Open()
{
    if (openCount_ == 0) {
        if (!system_->Open(owner_))
            throw ClipboardError(kCannotOpen);
        emptied_ = false;
    }
    ++openCount_;
}

// A Close without an Open is ignored, which keeps the count from going below 0.
void TClipboard::Close()
{
    if (openCount_ == 0)
        return;
    if (--openCount_ == 0)
        system_->Close();
}

std::string TClipboard::GetAsText(const ArrivalWatch& watch)
{
    ClipboardOpen open(*this);
    // The watch sees what the text will be: what came before a zero byte.
    ArrivalWatch upToZero;
    // `arrived` is taken as everything so far, not just the new part, so each search resumes where
    // the last ended. After "abc", an arrival of "abc\0de" is searched from 3; the watch gets
    // "abc" once more and then no further text.
    std::size_t searched = 0;
    bool ended = false;
    if (watch)
        upToZero = [&](std::string_view arrived, std::size_t expected) {
            // What was told of moves or goes: the watch must know, whatever it
            // was told.
            if (arrived.empty()) {
                watch(arrived, expected);
                return;
            }
            if (ended)
                return;
            const std::size_t zero = arrived.find('\0', searched);
            searched = arrived.size();
            if (zero != std::string_view::npos) {
                ended = true;
                arrived = arrived.substr(0, zero);
            }
            watch(arrived, expected);
        };
    std::optional<std::string> data = Reach([&] { return system_->GetDataWatched(kTextFormat, upToZero); });
    if (!data)
        return {};
    // The result is cut at the same place as what the watch saw: text ends at its first zero byte,
    // and the terminator that SetAsText adds is dropped here.
    const std::size_t end = data->find('\0');
    if (end != std::string::npos)
        data->resize(end);
    return std::move(*data);
}

void TClipboard::SetAsText(std::string_view bytes)
{
    SetAs(kTextFormat, bytes, 1);
}

void TClipboard::SetAsUnicodeText(std::u16string_view text)
{
    std::string data;
    data.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        // Low byte first whatever the machine's own order: the unit 0x20AC becomes the bytes AC
        // 20. SetAs then adds a terminator of two bytes, one whole unit.
        data += static_cast<char>(unit & 0xFF);
        data += static_cast<char>(unit >> 8);
    }
    SetAs(kUnicodeTextFormat, data, 2);
}

void TClipboard::SetAs(FormatId format, std::string_view data, std::size_t terminator)
{
    ClipboardOpen open(*this);
    // The block is made and filled before anything on the clipboard changes,
    // so a failure here leaves the content as it was.
    const std::size_t size = data.size() + terminator;
    BlockPtr block = Reach([&] { return system_->Alloc(size); });
    if (!block || block->Data() == nullptr || block->Size() < size)
        throw ClipboardError(kNoMemory);
    // The block may be larger than asked for, so the terminator goes right after the data, not at
    // the block's end: "hi" with a terminator of 1 fills the first 3 bytes.
    std::copy(data.begin(), data.end(), block->Data());
    std::fill_n(block->Data() + data.size(), terminator, '\0');

    // The answers to the emptying and the hand-over are the system's; the
    // view refreshed afterwards shows the clipboard as it then is.
    if (!emptied_) {
        // Marked only once Empty has returned: if it throws, the next write within this opening
        // tries again. Without the mark, a second format would wipe the first.
        Reach([&] { return system_->Empty(); });
        emptied_ = true;
    }
    Reach([&] { return system_->SetData(format, std::move(block)); });
}

bool TClipboard::HasText()
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->HasText(); });
}

std::vector<FormatId> TClipboard::SetFormats(const std::vector<std::pair<FormatId, std::string_view>>& formats)
{
    ClipboardOpen open(*this);
    // Every block made and filled before anything changes, as SetAs does.
    std::vector<BlockPtr> blocks;
    blocks.reserve(formats.size());
    for (const auto& [format, data] : formats) {
        BlockPtr block = Reach([&] { return system_->Alloc(data.size()); });
        // Data goes in as given, with no terminator added, so an empty format asks for 0 bytes and
        // a null address is accepted for it alone.
        if (!block || (block->Data() == nullptr && !data.empty()) || block->Size() < data.size())
            throw ClipboardError(kNoMemory);
        std::copy(data.begin(), data.end(), block->Data());
        blocks.push_back(std::move(block));
    }
    if (!emptied_) {
        Reach([&] { return system_->Empty(); });
        emptied_ = true;
    }
    // A format the system answers false for is noted and the rest still go in. An exception ends
    // the loop instead, with the formats before it already handed over.
    std::vector<FormatId> refused;
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (!Reach([&] { return system_->SetData(formats[i].first, std::move(blocks[i])); }))
            refused.push_back(formats[i].first);
    return refused;
}

FormatId TClipboard::FormatByName(std::string_view name, bool make)
{
    return Reach([&] { return system_->FormatByName(name, make); });
}

TextRule TClipboard::TextFormatRule(FormatId format)
{
    return system_->TextFormatRule(format);
}

std::optional<OwnerDescription> TClipboard::Owner()
{
    return Reach([&] { return system_->DescribeOwner(); });
}

bool TClipboard::WatchChanges()
{
    return Reach([&] { return system_->WatchChanges(); });
}

std::uint64_t TClipboard::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    return Reach([&] { return system_->WaitForChange(seen, timeout); });
}

bool TClipboard::KeepAfterExit()
{
    return Reach([&] { return system_->KeepAfterExit(); });
}

bool TClipboard::ServeUntilTaken()
{
    return Reach([&] { return system_->ServeUntilTaken(); });
}

int TClipboard::FormatCount()
{
    return Reach([&] { return system_->CountFormats(); });
}

FormatId TClipboard::Formats(int index)
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->FormatAt(index); });
}

std::vector<FormatId> TClipboard::FormatList()
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->ListFormats(); });
}

std::optional<std::string> TClipboard::GetData(FormatId format)
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->GetData(format); });
}

std::optional<std::string> TClipboard::GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size)
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->GetDataHead(format, maxBytes, size); });
}

std::optional<std::string> TClipboard::Read(FormatId format, std::size_t limit)
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->Read(format, limit); });
}

std::string TClipboard::FormatName(FormatId format)
{
    return Reach([&] { return system_->FormatName(format); });
}

FormatData TClipboard::ReadFormat(FormatId format)
{
    ClipboardOpen open(*this);
    return Reach([&] { return system_->ReadFormat(format); });
}

// Separates a refusal from a busy clipboard, which the message cannot. Ask right after the
// failure: the next call through Reach, on whichever clipboard, clears the answer.
bool ClipboardReadRefused()
{
    return LastRefused();
}

// Asks the system directly and not through Reach, so the question does not clear a recorded
// refusal.
bool ClipboardMayBeWithheld()
{
    return Clipboard()->System().MayBeWithheld();
}

// A factory registered after the object exists has no effect until SetClipboard(nullptr) clears
// it. If the factory gives null, this returns null and the next call asks again.
TClipboard* Clipboard()
{
    std::unique_ptr<TClipboard>& instance = Instance();
    if (!instance)
        instance = Factory() ? Factory()() : std::make_unique<TClipboard>(std::make_unique<NoClipboardSystem>());
    return instance.get();
}

// The caller receives the former clipboard and owns it, so it can be put back later.
std::unique_ptr<TClipboard> SetClipboard(std::unique_ptr<TClipboard> clipboard)
{
    return std::exchange(Instance(), std::move(clipboard));
}

void SetClipboardFactory(ClipboardFactory factory)
{
    Factory() = std::move(factory);
}

namespace {

SelectionFactory& SelectionMaker()
{
    static SelectionFactory factory;
    return factory;
}

// The selections' objects, each made once by the factory of the time.
struct Selections {
    std::unique_ptr<TClipboard> primary;
    std::unique_ptr<TClipboard> secondary;
    // Kept apart from the pointer because null is a valid answer from the factory: it means no
    // such selection, and it is not asked for again.
    bool primaryMade = false;
    bool secondaryMade = false;
};

Selections& Made()
{
    static Selections made;
    return made;
}

} // namespace

TClipboard* SelectionClipboard(Selection selection)
{
    if (selection == Selection::Clipboard)
        return Clipboard();
    Selections& selections = Made();
    std::unique_ptr<TClipboard>& instance =
        selection == Selection::Primary ? selections.primary : selections.secondary;
    bool& made = selection == Selection::Primary ? selections.primaryMade : selections.secondaryMade;
    // With no factory registered the result is null but nothing is marked as made, so one
    // registered later is still used.
    if (!made && SelectionMaker()) {
        instance = SelectionMaker()(selection);
        made = true;
    }
    return instance.get();
}

// Pointers obtained earlier from SelectionClipboard for the primary or secondary selection dangle
// after this call and must be fetched again. The marks are reset too, so the new factory is asked
// for both; the main clipboard is left as it is.
void SetSelectionFactory(SelectionFactory factory)
{
    // The objects made so far end here, while what their systems wait with
    // (the toolkit's loop) still exists, not among the process's last
    // destructors.
    Made() = {};
    SelectionMaker() = std::move(factory);
}

} // namespace tamsel
