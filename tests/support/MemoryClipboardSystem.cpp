/*
 * Plays the system clipboard for TClipboard with a vector of format and byte pairs. Open sets the
 * flag that Empty, SetData, GetData and EnumFormats require, while CountFormats and FormatName
 * answer without it. Switches set by the test make Open refuse, Alloc return null or the content
 * calls throw; the throw comes before the check for being open. The call counters rise first, so
 * refused calls count too.
 */
#include "tests/support/MemoryClipboardSystem.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace tamsel {

void MemoryClipboardSystem::CheckResponsive() const
{
    if (unresponsive_)
        throw ClipboardBusy();
}

bool MemoryClipboardSystem::Open(WindowHandle owner)
{
    ++calls_.open;
    if (heldByOther_ || open_)
        return false;
    open_ = true;
    opener_ = owner;
    return true;
}

void MemoryClipboardSystem::Close()
{
    ++calls_.close;
    open_ = false;
}

bool MemoryClipboardSystem::Empty()
{
    ++calls_.empty;
    CheckResponsive();
    if (!open_)
        return false;
    formats_.clear();
    return true;
}

BlockPtr MemoryClipboardSystem::Alloc(std::size_t size)
{
    if (failAlloc_)
        return nullptr;
    return ClipboardSystem::Alloc(size);
}

bool MemoryClipboardSystem::SetData(FormatId format, BlockPtr handed)
{
    ++calls_.setData;
    CheckResponsive();
    if (!open_ || !handed)
        return false;
    // The cast is unchecked, so the block has to be a HeapBlock; its bytes are moved out, not
    // copied.
    std::string block = std::move(static_cast<HeapBlock&>(*handed).Bytes());
    auto it = std::find_if(formats_.begin(), formats_.end(),
                           [&](const auto& entry) { return entry.first == format; });
    // Storing a format again replaces its data in place and keeps its position in the enumeration.
    if (it != formats_.end())
        it->second = std::move(block);
    else
        formats_.emplace_back(format, std::move(block));
    return true;
}

std::optional<std::string> MemoryClipboardSystem::GetData(FormatId format)
{
    // Runs before every check, so a hook that replaces the content or makes it unresponsive
    // affects this very read.
    if (whenRead_)
        whenRead_();
    CheckResponsive();
    if (!open_)
        return std::nullopt;
    for (const auto& [id, data] : formats_)
        if (id == format)
            return data;
    return std::nullopt;
}

int MemoryClipboardSystem::CountFormats()
{
    CheckResponsive();
    return static_cast<int>(std::min<std::size_t>(formats_.size(), INT_MAX));
}

FormatId MemoryClipboardSystem::EnumFormats(FormatId previous)
{
    CheckResponsive();
    if (!open_ || formats_.empty())
        return 0;
    if (previous == 0)
        return formats_.front().first;
    auto it = std::find_if(formats_.begin(), formats_.end(),
                           [&](const auto& entry) { return entry.first == previous; });
    // Steps to the entry after `previous`. With formats 1 and 13 stored, 1 gives 13 and 13 gives
    // 0, as does a format that is not there.
    if (it == formats_.end() || ++it == formats_.end())
        return 0;
    return it->first;
}

std::string MemoryClipboardSystem::FormatName(FormatId format)
{
    for (const auto& [id, name] : names_)
        if (id == format)
            return name;
    return {};
}

} // namespace tamsel
