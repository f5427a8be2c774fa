#pragma once
// The X11 CLIPBOARD selection as a ClipboardSystem.

#include "platform/ClipboardSystem.h"

#include <memory>

namespace tamsel {

class X11ClipboardSystem : public ClipboardSystem {
public:
    X11ClipboardSystem();
    ~X11ClipboardSystem() override;
    X11ClipboardSystem(const X11ClipboardSystem&) = delete;
    X11ClipboardSystem& operator=(const X11ClipboardSystem&) = delete;

    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    std::optional<Block> Alloc(std::size_t size) override;
    bool SetData(FormatId format, Block block) override;
    std::optional<Block> GetData(FormatId format) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tamsel
