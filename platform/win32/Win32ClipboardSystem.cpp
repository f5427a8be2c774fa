// The Windows clipboard: OpenClipboard with the program's window,
// EmptyClipboard, global memory blocks handed over by SetClipboardData, and
// the system's own enumeration of formats, each on the clipboard's thread.

#include "platform/win32/Win32ClipboardSystem.h"

#include "platform/win32/Win32ClipboardThread.h"

#include <windows.h>

#include <cstring>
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

Win32ClipboardSystem::Win32ClipboardSystem(unsigned limitMs) : limitMs_(limitMs) {}

Win32ClipboardSystem::~Win32ClipboardSystem() = default;

template <typename Call>
auto Win32ClipboardSystem::OnThread(Call call) -> decltype(call())
{
    using Result = decltype(call());
    if (!thread_)
        thread_ = ClipboardThread::Start();
    if (!thread_)
        throw ClipboardBusy();
    // Shared with the task, which may outlive this call when it is late.
    auto result = std::make_shared<std::optional<Result>>();
    auto task = std::make_shared<Call>(std::move(call));
    if (!thread_->Run([result, task] { result->emplace((*task)()); }, limitMs_)) {
        thread_.reset();
        lost_ = true;
        throw ClipboardBusy();
    }
    return std::move(**result);
}

void Win32ClipboardSystem::NeedOpen() const
{
    if (lost_)
        throw ClipboardBusy();
}

bool Win32ClipboardSystem::Open(WindowHandle owner)
{
    lost_ = false;
    try {
        return OnThread([owner] { return OpenClipboard(reinterpret_cast<HWND>(owner)) != FALSE; });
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
        OnThread([] { return CloseClipboard(); });
    } catch (...) {
        lost_ = false;
    }
}

bool Win32ClipboardSystem::Empty()
{
    NeedOpen();
    return OnThread([] { return EmptyClipboard() != FALSE; });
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
    NeedOpen();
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
    });
}

std::optional<std::string> Win32ClipboardSystem::GetData(FormatId format)
{
    NeedOpen();
    return OnThread([format]() -> std::optional<std::string> {
        HANDLE handle = GetClipboardData(static_cast<UINT>(format));
        if (handle == nullptr)
            return std::nullopt;
        const void* data = GlobalLock(handle);
        if (data == nullptr)
            return std::nullopt;
        std::optional<std::string> bytes;
        try {
            bytes.emplace(static_cast<const char*>(data), GlobalSize(handle));
        } catch (...) {
            GlobalUnlock(handle);
            throw ClipboardTooLarge();
        }
        GlobalUnlock(handle);
        return bytes;
    });
}

int Win32ClipboardSystem::CountFormats()
{
    return OnThread([] { return CountClipboardFormats(); });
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
    NeedOpen();
    return OnThread([previous] { return NextFormat(previous); });
}

FormatId Win32ClipboardSystem::FormatAt(int index)
{
    NeedOpen();
    return OnThread([index] {
        FormatId format = NextFormat(0);
        for (int i = 0; i < index; ++i)
            format = NextFormat(format);
        return format;
    });
}

} // namespace tamsel::win32
