// The Windows clipboard: OpenClipboard with the program's window,
// EmptyClipboard, global memory blocks handed over by SetClipboardData, and
// the system's own enumeration of formats, each on the clipboard's thread.

#include "clipboard/win32/Win32ClipboardSystem.h"

#include "clipboard/win32/Win32ClipboardThread.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <utility>

namespace tamsel::win32 {

namespace {

// A global memory block, locked from its allocation until it is handed over
// or freed.
class GlobalBlock : public Block {
public:
    GlobalBlock(HGLOBAL handle, char* data, std::size_t size) : handle_(handle), data_(data), size_(size) {}
    ~GlobalBlock() override
    {
        if (handle_ != nullptr) {
            GlobalUnlock(handle_);
            GlobalFree(handle_);
        }
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;

    char* Data() override { return data_; }
    std::size_t Size() const override { return size_; }

    HGLOBAL Handle() const { return handle_; }
    // The clipboard took the block: unlock it and forget it.
    void HandedOver()
    {
        GlobalUnlock(handle_);
        handle_ = nullptr;
        data_ = nullptr;
    }

private:
    HGLOBAL handle_;
    char* data_;
    std::size_t size_;
};

} // namespace

Win32ClipboardSystem::Win32ClipboardSystem(unsigned limitMs, std::size_t maxDataBytes)
    : limitMs_(limitMs), maxDataBytes_(maxDataBytes)
{
}

namespace {

// Whether the clipboard's owner answers a message that asks nothing within
// `waitMs`: it does while the system copies its data, not while it is stuck
// (or busy rendering without looking at its messages). No owner keeps
// anybody waiting, nor does the program itself, which renders nothing (what
// it puts is there whole): its own window is not asked, since the system
// takes a thread of it that has not looked at its messages for a while (a
// long listing) for hung.
bool OwnerAnswers(DWORD waitMs)
{
    HWND owner = GetClipboardOwner();
    DWORD ownerProcess = 0;
    if (owner == nullptr || GetWindowThreadProcessId(owner, &ownerProcess) == 0 ||
        ownerProcess == GetCurrentProcessId())
        return true;
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, waitMs, &answer) != 0;
}

} // namespace

Win32ClipboardSystem::~Win32ClipboardSystem() = default;

template <typename Call>
auto Win32ClipboardSystem::OnThread(Call call, unsigned limitMs, bool whileOwnerAnswers) -> decltype(call())
{
    using Result = decltype(call());
    if (!thread_)
        thread_ = ClipboardThread::Start();
    if (!thread_)
        throw ClipboardBusy();
    // Shared with the task, which may outlive this call when it is late.
    auto result = std::make_shared<std::optional<Result>>();
    auto task = std::make_shared<Call>(std::move(call));
    // Asked every tenth of a second or so, for a moment each time.
    const std::function<bool()> answering =
        whileOwnerAnswers ? std::function<bool()>([] { return OwnerAnswers(100); }) : nullptr;
    if (!thread_->Run([result, task] { result->emplace((*task)()); }, limitMs, answering, kMaxTransferMs)) {
        thread_.reset();
        lost_ = true;
        throw ClipboardBusy();
    }
    return std::move(**result);
}

unsigned Win32ClipboardSystem::Left() const
{
    if (lost_)
        throw ClipboardBusy();
    // The calls of one open share its limit; the last of them still gets a
    // moment, for the calls that do not wait.
    constexpr ULONGLONG kLeast = 100;
    const ULONGLONG now = GetTickCount64();
    return static_cast<unsigned>(deadline_ > now + kLeast ? deadline_ - now : kLeast);
}

bool Win32ClipboardSystem::Open(WindowHandle owner)
{
    lost_ = false;
    owner_ = owner;
    deadline_ = GetTickCount64() + limitMs_;
    try {
        return OnThread([owner] { return OpenClipboard(reinterpret_cast<HWND>(owner)) != FALSE; }, limitMs_);
    } catch (const ClipboardBusy&) {
        lost_ = false;
        return false;
    }
}

void Win32ClipboardSystem::Close()
{
    // A given-up thread has let go of the clipboard itself.
    if (std::exchange(lost_, false) || !thread_)
        return;
    try {
        OnThread([] { return CloseClipboard(); }, limitMs_);
    } catch (...) {
        lost_ = false;
    }
}

bool Win32ClipboardSystem::Empty()
{
    return OnThread([] { return EmptyClipboard() != FALSE; }, Left());
}

BlockPtr Win32ClipboardSystem::Alloc(std::size_t size)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (handle == nullptr)
        return nullptr;
    void* data = GlobalLock(handle);
    if (data == nullptr) {
        GlobalFree(handle);
        return nullptr;
    }
    try {
        return std::make_unique<GlobalBlock>(handle, static_cast<char*>(data), size);
    } catch (const std::bad_alloc&) {
        GlobalUnlock(handle);
        GlobalFree(handle);
        return nullptr;
    }
}

bool Win32ClipboardSystem::SetData(FormatId format, BlockPtr block)
{
    const unsigned limitMs = Left();
    if (!block)
        return false;
    // A block from elsewhere (the default allocation) is copied into one of
    // ours: the clipboard takes only global memory.
    if (dynamic_cast<GlobalBlock*>(block.get()) == nullptr) {
        BlockPtr own = Alloc(block->Size());
        if (dynamic_cast<GlobalBlock*>(own.get()) == nullptr)
            return false;
        if (block->Size() != 0)
            std::memcpy(own->Data(), block->Data(), block->Size());
        block = std::move(own);
    }
    std::shared_ptr<Block> global(std::move(block));
    return OnThread([format, global] {
        auto& ours = static_cast<GlobalBlock&>(*global);
        if (SetClipboardData(static_cast<UINT>(format), ours.Handle()) == nullptr)
            return false; // still ours: freed with the block
        ours.HandedOver();
        return true;
    }, limitMs);
}

namespace {

// Threads of the program's inside GetClipboardData. The system lets one
// thread of a program at a time in there (Wine 8 holds a lock of the process
// while the owner renders), so a read given up on while it waits there would
// stop every later one, even of data that needs no rendering, and with the
// clipboard held open where it could not be let go of.
std::atomic<int> reading{0};

} // namespace

std::optional<std::string> Win32ClipboardSystem::GetData(FormatId format)
{
    std::size_t size = 0;
    return Read(format, SIZE_MAX, false, size);
}

std::optional<std::string> Win32ClipboardSystem::GetDataWatched(FormatId format, const ArrivalWatch&)
{
    std::size_t size = 0;
    return Read(format, SIZE_MAX, format == kTextFormat, size);
}

std::optional<std::string> Win32ClipboardSystem::GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size)
{
    return Read(format, maxBytes, false, size);
}

std::optional<std::string> Win32ClipboardSystem::Read(FormatId format, std::size_t maxBytes, bool toZero,
                                                      std::size_t& size)
{
    const unsigned limitMs = Left();
    const std::size_t most = maxDataBytes_;
    // The bytes and their whole size, by value: a task given up on outlives
    // this call.
    using Head = std::pair<std::string, std::size_t>;
    std::optional<Head> head = OnThread([format, limitMs, maxBytes, toZero, most]() -> std::optional<Head> {
        const UINT id = static_cast<UINT>(format);
        if (!IsClipboardFormatAvailable(id))
            return std::nullopt;
        // The owner is asked to render the format and waited for as long as
        // it takes; one that does not even answer a message that asks
        // nothing is not asked.
        if (!OwnerAnswers(limitMs))
            throw ClipboardBusy();
        if (reading > 0)
            throw ClipboardBusy();
        ++reading;
        HANDLE handle = GetClipboardData(id);
        --reading;
        if (handle == nullptr)
            return std::nullopt;
        const void* data = GlobalLock(handle);
        if (data == nullptr)
            return std::nullopt;
        const std::size_t whole = GlobalSize(handle);
        std::size_t take = std::min(whole, maxBytes);
        if (toZero) {
            // The text ends at its first zero: nothing after it is copied.
            if (const void* zero = std::memchr(data, 0, take))
                take = static_cast<std::size_t>(static_cast<const char*>(zero) - static_cast<const char*>(data));
        }
        std::optional<Head> bytes;
        try {
            if (take > most)
                throw ClipboardTooLarge();
            bytes.emplace(std::string(static_cast<const char*>(data), take), whole);
        } catch (...) {
            GlobalUnlock(handle);
            throw ClipboardTooLarge();
        }
        GlobalUnlock(handle);
        return bytes;
    }, limitMs, true);
    size = head ? head->second : 0;
    if (!head)
        return std::nullopt;
    return std::move(head->first);
}

int Win32ClipboardSystem::CountFormats()
{
    return OnThread([] { return CountClipboardFormats(); }, limitMs_);
}

namespace {
// Identifiers are 16-bit; the enumeration is handed back what it gave.
FormatId NextFormat(FormatId previous)
{
    return static_cast<std::uint16_t>(EnumClipboardFormats(static_cast<UINT>(static_cast<std::uint16_t>(previous))));
}
} // namespace

FormatId Win32ClipboardSystem::EnumFormats(FormatId previous)
{
    return OnThread([previous] { return NextFormat(previous); }, Left());
}

FormatId Win32ClipboardSystem::FormatAt(int index)
{
    return OnThread([index] {
        FormatId format = NextFormat(0);
        for (int i = 0; i < index; ++i)
            format = NextFormat(format);
        return format;
    }, Left());
}

std::vector<FormatId> Win32ClipboardSystem::ListFormats()
{
    return OnThread([] {
        std::vector<FormatId> formats;
        for (FormatId format = NextFormat(0); format != 0; format = NextFormat(format))
            formats.push_back(format);
        return formats;
    }, Left());
}

} // namespace tamsel::win32
