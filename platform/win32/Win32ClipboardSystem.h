#pragma once
// The Windows clipboard (user32), one Win32 call per primitive. The owner
// handed to Open is the program's window (an HWND); blocks are movable,
// shareable global memory, locked while the program fills them. Bytes pass
// as they are stored: nothing is converted or cut here.

#include "platform/ClipboardSystem.h"

namespace tamsel::win32 {

class Win32ClipboardSystem : public ClipboardSystem {
public:
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    // A GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE) block, locked: its Data is
    // the locked memory. Freed with the block unless it was handed over.
    BlockPtr Alloc(std::size_t size) override;
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
};

} // namespace tamsel::win32
