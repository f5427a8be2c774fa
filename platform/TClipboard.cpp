#include "platform/TClipboard.h"

#include "platform/Exception.h"
#include "platform/TApplication.h"

#include <algorithm>
#include <utility>

namespace tamsel {

namespace {

constexpr const char* kCannotOpen = "Cannot open clipboard";
constexpr const char* kNoMemory = "Not enough memory for the clipboard text";
constexpr const char* kTooLarge = "Clipboard text too large";

// Runs one call into the system, reporting an unreachable clipboard the way a
// clipboard held open by another program is reported.
template <typename Call>
auto Reach(Call&& call) -> decltype(call())
{
    try {
        return call();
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
    int CountFormats() override { throw ClipboardBusy(); }
    FormatId EnumFormats(FormatId) override { return 0; }
};

} // namespace

TClipboard::TClipboard(std::unique_ptr<ClipboardSystem> system, WindowHandle owner)
    : system_(std::move(system)), owner_(owner)
{
}

void TClipboard::Open()
{
    if (openCount_ == 0) {
        if (!system_->Open(owner_))
            throw ClipboardError(kCannotOpen);
        emptied_ = false;
    }
    ++openCount_;
}

void TClipboard::Close()
{
    if (openCount_ == 0)
        return;
    if (--openCount_ == 0)
        system_->Close();
}

std::string TClipboard::GetAsText()
{
    ClipboardOpen open(*this);
    std::optional<std::string> data = Reach([&] { return system_->GetData(kTextFormat); });
    if (!data)
        return {};
    const std::size_t end = data->find('\0');
    if (end != std::string::npos)
        data->resize(end);
    return std::move(*data);
}

void TClipboard::SetAsText(std::string_view bytes)
{
    ClipboardOpen open(*this);
    // The block is made and filled before anything on the clipboard changes,
    // so a failure here leaves the content as it was.
    BlockPtr block = Reach([&] { return system_->Alloc(bytes.size() + 1); });
    if (!block || block->Data() == nullptr || block->Size() < bytes.size() + 1)
        throw ClipboardError(kNoMemory);
    std::copy(bytes.begin(), bytes.end(), block->Data());
    block->Data()[bytes.size()] = '\0';

    // The answers to the emptying and the hand-over are the system's; the
    // view refreshed afterwards shows the clipboard as it then is.
    if (!emptied_) {
        Reach([&] { return system_->Empty(); });
        emptied_ = true;
    }
    Reach([&] { return system_->SetData(kTextFormat, std::move(block)); });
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

TClipboard* Clipboard()
{
    std::unique_ptr<TClipboard>& instance = Instance();
    if (!instance)
        instance = Factory() ? Factory()() : std::make_unique<TClipboard>(std::make_unique<NoClipboardSystem>());
    return instance.get();
}

std::unique_ptr<TClipboard> SetClipboard(std::unique_ptr<TClipboard> clipboard)
{
    return std::exchange(Instance(), std::move(clipboard));
}

void SetClipboardFactory(ClipboardFactory factory)
{
    Factory() = std::move(factory);
}

void CopyToClipboard(std::string_view text)
{
    const auto write = [text] { Clipboard()->SetAsText(text); };
    if (Application != nullptr)
        Application->Protect(write);
    else
        write();
}

} // namespace tamsel
