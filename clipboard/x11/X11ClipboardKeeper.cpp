// The process that keeps the text on the clipboard after the program ends.
//
// It is this executable started again with TAMSEL_CLIPBOARD_KEEPER=3,4 in its
// environment, the text readable on descriptor 3 and descriptor 4 to say
// "owned" on; main() checks that first (ServeIfStartedAsClipboardKeeper), so
// the program proper never starts in it.

#include "clipboard/x11/X11ClipboardKeeper.h"

#include "clipboard/KeeperProcess.h"
#include "clipboard/x11/X11SelectionOwner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tamsel {

namespace {

constexpr const char* kVariable = "TAMSEL_CLIPBOARD_KEEPER";
constexpr const char* kValue = "3,4";
// The same with formats (RunFormatsKeeper).
constexpr const char* kFormatsValue = "3,4,formats";
constexpr int kTextFd = kKeeperContentFd;
constexpr int kReadyFd = kKeeperReadyFd;

// Everything written to descriptor 3, read back whole.
std::string ReadPayload(int textFd)
{
    struct stat info {};
    if (fstat(textFd, &info) != 0 || info.st_size < 0)
        _exit(1);
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = pread(textFd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            _exit(1);
        done += static_cast<std::size_t>(n);
    }
    close(textFd);
    return text;
}

const char* SelectionName(Selection selection)
{
    return selection == Selection::Primary ? "PRIMARY" : selection == Selection::Secondary ? "SECONDARY" : "CLIPBOARD";
}

Selection SelectionNamed(std::string_view name)
{
    return name == "PRIMARY" ? Selection::Primary : name == "SECONDARY" ? Selection::Secondary : Selection::Clipboard;
}

[[noreturn]] void Serve(std::unique_ptr<X11SelectionOwner> owner, int readyFd)
{
    const char owned = 1;
    if (write(readyFd, &owned, 1) != 1)
        _exit(1);
    close(readyFd);
    owner->Serve();
    owner.reset();
    _exit(0);
}

[[noreturn]] void RunKeeper(int textFd, int readyFd)
{
    std::string text = ReadPayload(textFd);
    std::unique_ptr<X11SelectionOwner> owner = X11SelectionOwner::Make(X11ClipboardLimits{});
    if (!owner || !owner->Own(std::make_shared<const std::string>(std::move(text))))
        _exit(1);
    Serve(std::move(owner), readyFd);
}

// The formats' payload: the selection's name and a zero byte, then for each
// format the length of its target's name (4 bytes), the name, the length of
// its bytes (8 bytes) and the bytes, lengths in this machine's order.
[[noreturn]] void RunFormatsKeeper(int textFd, int readyFd)
{
    std::string payload = ReadPayload(textFd);
    const std::size_t end = payload.find('\0');
    if (end == std::string::npos)
        _exit(1);
    std::unique_ptr<X11SelectionOwner> owner =
        X11SelectionOwner::Make(X11ClipboardLimits{}, SelectionNamed(std::string_view(payload).substr(0, end)));
    if (!owner)
        _exit(1);
    std::vector<X11SelectionOwner::Offer> offers;
    std::size_t at = end + 1;
    const auto take = [&](void* out, std::size_t n) {
        if (payload.size() - at < n)
            _exit(1);
        std::memcpy(out, payload.data() + at, n);
        at += n;
    };
    while (at < payload.size()) {
        std::uint32_t nameSize = 0;
        std::uint64_t size = 0;
        take(&nameSize, sizeof nameSize);
        if (payload.size() - at < nameSize)
            _exit(1);
        const xcb_atom_t target = owner->Intern(std::string_view(payload).substr(at, nameSize));
        at += nameSize;
        take(&size, sizeof size);
        if (payload.size() - at < size || target == XCB_NONE)
            _exit(1);
        offers.push_back({target, std::make_shared<const std::string>(payload, at, static_cast<std::size_t>(size))});
        at += static_cast<std::size_t>(size);
    }
    // Each format has a copy of its own: the payload is let go of before
    // serving, which lasts.
    std::string().swap(payload);
    if (!owner->Own(std::move(offers)))
        _exit(1);
    Serve(std::move(owner), readyFd);
}

// Whether main() checks for the keeper, so that it can be started afresh.
bool entryChecks = false;

} // namespace

void ServeIfStartedAsClipboardKeeper()
{
    entryChecks = true;
    const char* value = std::getenv(kVariable);
    if (value == nullptr)
        return;
    const bool formats = std::strcmp(value, kFormatsValue) == 0;
    if (!formats && std::strcmp(value, kValue) != 0)
        return;
    unsetenv(kVariable);
    if (formats)
        RunFormatsKeeper(kTextFd, kReadyFd);
    RunKeeper(kTextFd, kReadyFd);
}

namespace {

// Starts the keeper of `kValue` (the text) or `kFormatsValue` (formats) with
// `pieces` as what it reads on descriptor 3.
bool Launch(const std::vector<std::string_view>& pieces, const char* value);

} // namespace

bool StartClipboardKeeper(const std::string& text, const X11ClipboardLimits&)
{
    return Launch({text}, kValue);
}

bool StartClipboardKeeper(const std::vector<KeptFormat>& formats, Selection selection,
                          const X11ClipboardLimits&)
{
    std::vector<std::string> lengths;
    lengths.reserve(formats.size());
    std::vector<std::string_view> pieces;
    const std::string head = std::string(SelectionName(selection)) + '\0';
    pieces.push_back(head);
    for (const KeptFormat& format : formats) {
        const auto nameSize = static_cast<std::uint32_t>(format.target.size());
        const std::uint64_t size = format.bytes ? format.bytes->size() : 0;
        std::string length(sizeof nameSize + sizeof size, '\0');
        std::memcpy(length.data(), &nameSize, sizeof nameSize);
        std::memcpy(length.data() + sizeof nameSize, &size, sizeof size);
        lengths.push_back(std::move(length));
    }
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const std::string_view length = lengths[i];
        pieces.push_back(length.substr(0, sizeof(std::uint32_t)));
        pieces.push_back(formats[i].target);
        pieces.push_back(length.substr(sizeof(std::uint32_t)));
        if (formats[i].bytes)
            pieces.push_back(*formats[i].bytes);
    }
    return Launch(pieces, kFormatsValue);
}

namespace {

bool Launch(const std::vector<std::string_view>& pieces, const char* value)
{
    return StartKeeperProcess({
        .contentName = "tamsel-clipboard-text",
        .writeContent =
            [&](int fd) {
                for (const std::string_view piece : pieces)
                    if (!WriteFully(fd, piece))
                        return false;
                return true;
            },
        .variable = kVariable,
        .value = value,
        .startAfresh = entryChecks,
        .serveHere =
            [value] {
                if (std::strcmp(value, kFormatsValue) == 0)
                    RunFormatsKeeper(kTextFd, kReadyFd);
                RunKeeper(kTextFd, kReadyFd);
            },
    });
}

} // namespace

} // namespace tamsel
