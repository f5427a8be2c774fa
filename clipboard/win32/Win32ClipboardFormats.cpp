// The names of the clipboard's formats, and which of them are handles
// rather than blocks of memory.

#include "clipboard/win32/Win32ClipboardSystem.h"

#include <windows.h>

#include <array>
#include <string>

namespace tamsel::win32 {

namespace {

struct Predefined {
    UINT id;
    const char* name;
    const char* handleOf; // null for a memory block
};

// The system's identifiers, with the names the headers give them.
constexpr std::array kPredefined{
    Predefined{CF_TEXT, "CF_TEXT", nullptr},
    Predefined{CF_BITMAP, "CF_BITMAP", "a bitmap"},
    Predefined{CF_METAFILEPICT, "CF_METAFILEPICT", "a metafile picture"},
    Predefined{CF_SYLK, "CF_SYLK", nullptr},
    Predefined{CF_DIF, "CF_DIF", nullptr},
    Predefined{CF_TIFF, "CF_TIFF", nullptr},
    Predefined{CF_OEMTEXT, "CF_OEMTEXT", nullptr},
    Predefined{CF_DIB, "CF_DIB", nullptr},
    Predefined{CF_PALETTE, "CF_PALETTE", "a palette"},
    Predefined{CF_PENDATA, "CF_PENDATA", nullptr},
    Predefined{CF_RIFF, "CF_RIFF", nullptr},
    Predefined{CF_WAVE, "CF_WAVE", nullptr},
    Predefined{CF_UNICODETEXT, "CF_UNICODETEXT", nullptr},
    Predefined{CF_ENHMETAFILE, "CF_ENHMETAFILE", "an enhanced metafile"},
    Predefined{CF_HDROP, "CF_HDROP", nullptr},
    Predefined{CF_LOCALE, "CF_LOCALE", nullptr},
    Predefined{CF_DIBV5, "CF_DIBV5", nullptr},
    Predefined{CF_OWNERDISPLAY, "CF_OWNERDISPLAY", "a display of the owner's"},
    Predefined{CF_DSPTEXT, "CF_DSPTEXT", nullptr},
    Predefined{CF_DSPBITMAP, "CF_DSPBITMAP", "a bitmap"},
    Predefined{CF_DSPMETAFILEPICT, "CF_DSPMETAFILEPICT", "a metafile picture"},
    Predefined{CF_DSPENHMETAFILE, "CF_DSPENHMETAFILE", "an enhanced metafile"},
};

const Predefined* Find(FormatId format)
{
    for (const Predefined& p : kPredefined)
        if (p.id == format)
            return &p;
    return nullptr;
}

// The ranges whose data are handles of the owner's own kind, and of GDI objects.
bool InRange(FormatId format, UINT first, UINT last)
{
    return format >= first && format <= last;
}

} // namespace

std::string Win32ClipboardSystem::FormatName(FormatId format)
{
    if (const Predefined* p = Find(format))
        return p->name;
    if (InRange(format, CF_PRIVATEFIRST, CF_PRIVATELAST))
        return "CF_PRIVATEFIRST+" + std::to_string(format - CF_PRIVATEFIRST);
    if (InRange(format, CF_GDIOBJFIRST, CF_GDIOBJLAST))
        return "CF_GDIOBJFIRST+" + std::to_string(format - CF_GDIOBJFIRST);
    if (format < 0xC000 || format > 0xFFFF)
        return {};
    // The atom table of registered names needs no open clipboard.
    char name[256];
    const int length = GetClipboardFormatNameA(static_cast<UINT>(format), name, sizeof name);
    return length > 0 ? std::string(name, static_cast<std::size_t>(length)) : std::string();
}

FormatData Win32ClipboardSystem::ReadFormat(FormatId format)
{
    const char* handleOf = nullptr;
    if (const Predefined* p = Find(format))
        handleOf = p->handleOf;
    else if (InRange(format, CF_PRIVATEFIRST, CF_PRIVATELAST))
        handleOf = "an object of the owner's own kind";
    else if (InRange(format, CF_GDIOBJFIRST, CF_GDIOBJLAST))
        handleOf = "a GDI object";
    if (handleOf == nullptr)
        return ClipboardSystem::ReadFormat(format);
    FormatData data;
    // Asked without rendering it: a handle has no bytes to show anyway.
    if (IsClipboardFormatAvailable(static_cast<UINT>(format))) {
        data.kind = FormatData::Kind::Handle;
        data.handleOf = handleOf;
    }
    return data;
}

} // namespace tamsel::win32
