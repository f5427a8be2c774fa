#pragma once
// The system's own dialog that asks where to save a file, and the writing of
// the file's bytes.

#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

class TForm;

// The path the user chose (UTF-8), or nothing when the dialog was cancelled.
// `owner`'s window stays disabled while the dialog is up.
std::optional<std::string> AskSaveFileName(const TForm& owner, std::string_view title,
                                           std::string_view suggestedName);

// Writes exactly `bytes` to the file at `path` (UTF-8), made or replaced;
// throws Exception with the system's reason when it cannot.
void SaveBytesToFile(const std::string& path, std::string_view bytes);

} // namespace tamsel
