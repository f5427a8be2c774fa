#pragma once
// Failures raised by the platform. Their message is the text the user sees;
// the application's default presentation shows it and the program goes on.

#include <stdexcept>
#include <string>

namespace tamsel {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ClipboardError : public Exception {
public:
    using Exception::Exception;
};

} // namespace tamsel
