// The parts of the application object that every platform shares.

#include "platform/TApplication.h"

#include <cwchar>
#include <cwctype>

namespace tamsel {

std::string ExceptionMessageText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

std::string ApplicationTitle(std::string_view exePath)
{
    std::string_view name = exePath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }

    // Character by character in the locale's encoding; a byte that does not
    // start a valid character is kept as it is.
    std::string title;
    std::mbstate_t in{};
    bool first = true;
    while (!name.empty()) {
        wchar_t wc = 0;
        const std::size_t len = std::mbrtowc(&wc, name.data(), name.size(), &in);
        if (len == 0 || len > name.size()) {
            in = std::mbstate_t{};
            title += name.front();
            name.remove_prefix(1);
            first = false;
            continue;
        }
        if (first) {
            title.append(name.substr(0, len));
        } else {
            char out[MB_LEN_MAX];
            std::mbstate_t outState{};
            const wchar_t lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(wc)));
            const std::size_t outLen = std::wcrtomb(out, lower, &outState);
            if (outLen == static_cast<std::size_t>(-1)) {
                title.append(name.substr(0, len));
            } else {
                title.append(out, outLen);
            }
        }
        name.remove_prefix(len);
        first = false;
    }
    return title;
}

void TApplication::AddForm(TForm* form)
{
    forms_.push_back(form);
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            ShowException(e.what());
        } catch (...) {
            ShowException("Unknown failure");
        }
    } catch (...) {
        // Nothing is left to show it with; the event loop goes on regardless.
    }
}

} // namespace tamsel
