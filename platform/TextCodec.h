#pragma once
// Conversion of text stored in a named code page into the 8-bit text the
// controls take (the locale's encoding).

#include <string>
#include <string_view>

namespace tamsel {

// Throws Exception when the platform has no converter for `codePage`.
std::string DecodeCodePage(std::string_view bytes, std::string_view codePage);

} // namespace tamsel
