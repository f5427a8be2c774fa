// The Windows clipboard: OpenClipboard with the program's window,
// EmptyClipboard, global memory blocks handed over by SetClipboardData, and
// the system's own enumeration of formats.

#include "platform/win32/Win32ClipboardSystem.h"

#include <windows.h>

#include <cstring>
#include <new>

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

bool Win32ClipboardSystem::Open(WindowHandle owner)
{
    return OpenClipboard(reinterpret_cast<HWND>(owner)) != FALSE;
}

void Win32ClipboardSystem::Close()
{
    CloseClipboard();
}

bool Win32ClipboardSystem::Empty()
{
    return EmptyClipboard() != FALSE;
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
    if (!block)
        return false;
    // A block from elsewhere (the default allocation) is copied into one of
    // ours: the clipboard takes only global memory.
    BlockPtr own;
    auto* global = dynamic_cast<GlobalBlock*>(block.get());
    if (global == nullptr) {
        own = Alloc(block->Size());
        global = dynamic_cast<GlobalBlock*>(own.get());
        if (global == nullptr)
            return false;
        if (block->Size() != 0)
            std::memcpy(global->Data(), block->Data(), block->Size());
    }
    if (SetClipboardData(static_cast<UINT>(format), global->Handle()) == nullptr)
        return false; // still ours: freed with the block
    global->HandedOver();
    return true;
}

std::optional<std::string> Win32ClipboardSystem::GetData(FormatId format)
{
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
}

int Win32ClipboardSystem::CountFormats()
{
    return CountClipboardFormats();
}

FormatId Win32ClipboardSystem::EnumFormats(FormatId previous)
{
    // Identifiers are 16-bit; the enumeration is handed back what it gave.
    return static_cast<std::uint16_t>(EnumClipboardFormats(static_cast<UINT>(static_cast<std::uint16_t>(previous))));
}

} // namespace tamsel::win32
