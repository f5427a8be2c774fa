#pragma once
// The bytes of a file named on the command line (`@FILE`): one regular file,
// read whole, and nothing else.

#include <cstddef>
#include <optional>
#include <string>

namespace tamsel::cli {

// The file's bytes, or nothing with `error` saying why: it cannot be opened,
// it is no regular file (a device, a pipe, a directory), or it holds more
// than `limit` bytes.
std::optional<std::string> ReadDataFile(const std::string& path, std::size_t limit, std::string& error);

} // namespace tamsel::cli
