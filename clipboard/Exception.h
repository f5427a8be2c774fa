#pragma once
// Failures raised by the platform. Their message is the text the user sees;
// the application's default presentation shows it and the program goes on.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tamsel {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ClipboardError : public Exception {
public:
    using Exception::Exception;
};

// The text shown for a failure's message, in the window's box and on the
// command line alike: a "." is added when the last character, as an
// unsigned 8-bit value, comes after ".".
inline std::string ExceptionMessageText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace tamsel
