#pragma once
// Conversion of text stored in a named code page into the program's own text
// that the controls show (UTF-8 on every platform; see TControl.h).

#include <string>
#include <string_view>

namespace tamsel {

// Throws Exception when the platform has no converter for `codePage`.
std::string DecodeCodePage(std::string_view bytes, std::string_view codePage);

} // namespace tamsel
