// The save dialog is the toolkit's; the file is written through the
// standard library, whose paths take UTF-8 on every platform.

#include "framework/TSaveDialog.h"

#include "clipboard/Exception.h"
#include "framework/TApplication.h"
#include "framework/TForm.h"
#include "framework/Toolkit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tamsel {

std::optional<std::string> AskSaveFileName(const TForm& owner, std::string_view title, std::string_view suggestedName)
{
    return Application->GetToolkit().AskSaveFileName(owner.Peer(), title, suggestedName);
}

void SaveBytesToFile(const std::string& path, std::string_view bytes)
{
    const std::filesystem::path where(std::u8string(path.begin(), path.end()));
    std::ofstream file(where, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file)
        file.close();
    if (!file)
        throw Exception("Cannot write " + path + ": " + std::strerror(errno));
}

} // namespace tamsel
