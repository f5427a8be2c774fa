// The process that keeps the content on the Wayland clipboard after the
// program ends: this executable started again with
// TAMSEL_WAYLAND_CLIPBOARD_KEEPER=3,4 in its environment, the content
// readable on descriptor 3 and descriptor 4 to say "set" on.
//
// The content is laid out as: one byte, 1 for the primary selection and 0
// for the clipboard; the number of distinct blocks of bytes (4 bytes), each
// as its size (8 bytes) and its bytes; the number of types (4 bytes), each
// as its name's size (4 bytes), its name and the number of its block (4
// bytes). Numbers are in this machine's order: the same executable reads
// them.

#include "clipboard/wayland/WaylandClipboardKeeper.h"

#include "clipboard/wayland/WaylandClipboardSystem.h"
#include "clipboard/wayland/WaylandDataControl.h"
#include "clipboard/wayland/WaylandTextServer.h"
#include "clipboard/HostLoop.h"
#include "clipboard/KeeperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tamsel {

namespace {

constexpr const char* kVariable = "TAMSEL_WAYLAND_CLIPBOARD_KEEPER";
constexpr const char* kValue = "3,4";
constexpr int kTextFd = kKeeperContentFd;
constexpr int kReadyFd = kKeeperReadyFd;

// Takes the content apart where it lies, each block read once, straight
// into its own string; false when it is not laid out as it should be.
class Reader {
public:
    Reader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    template <typename T> bool Number(T& n) { return Read(reinterpret_cast<char*>(&n), sizeof n); }
    bool Piece(std::uint64_t size, std::string& out)
    {
        if (size > size_ - at_)
            return false;
        out.resize(static_cast<std::size_t>(size));
        return Read(out.data(), out.size());
    }

private:
    bool Read(char* to, std::size_t size)
    {
        if (size > size_ - at_)
            return false;
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = pread(fd_, to + done, size - done, static_cast<off_t>(at_ + done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        at_ += size;
        return true;
    }

    const int fd_;
    const std::uint64_t size_;
    std::uint64_t at_ = 0;
};

bool Parse(Reader& in, bool& primary, std::vector<WaylandKeptType>& types)
{
    std::uint8_t which = 0;
    std::uint32_t blockCount = 0, typeCount = 0;
    if (!in.Number(which) || !in.Number(blockCount))
        return false;
    primary = which == 1;
    std::vector<std::shared_ptr<const std::string>> blocks;
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        std::uint64_t size = 0;
        auto block = std::make_shared<std::string>();
        if (!in.Number(size) || !in.Piece(size, *block))
            return false;
        blocks.push_back(std::move(block));
    }
    if (!in.Number(typeCount))
        return false;
    for (std::uint32_t i = 0; i < typeCount; ++i) {
        std::uint32_t size = 0, block = 0;
        WaylandKeptType type;
        if (!in.Number(size) || !in.Piece(size, type.type) || !in.Number(block) || block >= blocks.size())
            return false;
        type.bytes = blocks[block];
        types.push_back(std::move(type));
    }
    return !types.empty();
}

[[noreturn]] void RunKeeper(int contentFd, int readyFd)
{
    bool primary = false;
    std::vector<WaylandKeptType> types;
    {
        struct stat info {};
        if (fstat(contentFd, &info) != 0 || info.st_size < 0)
            _exit(1);
        Reader in(contentFd, static_cast<std::uint64_t>(info.st_size));
        if (!Parse(in, primary, types))
            _exit(1);
        close(contentFd);
    }
    std::vector<std::string> names;
    for (const WaylandKeptType& type : types)
        names.push_back(type.type);

    const WaylandClipboardLimits limits;
    std::unique_ptr<WaylandDataControl> control = WaylandDataControl::Connect(limits.patience, primary);
    if (!control)
        _exit(1);
    HostLoop& loop = PollLoop();
    {
        WaylandTextServer server(loop, limits.readerPatience);
        control->SetSelection(
            names,
            [&](const std::string& asked, int fd) {
                for (const WaylandKeptType& type : types)
                    if (type.type == asked) {
                        server.Serve(type.bytes, fd, true);
                        return;
                    }
                close(fd);
            },
            [] {});
        if (!control->Roundtrip(WaylandDataControl::Clock::now() + limits.patience) || !control->Owning())
            _exit(1);
        const char set = 1;
        if (write(readyFd, &set, 1) != 1)
            _exit(1);
        close(readyFd);

        std::unique_ptr<HostLoop::Watch> watch = loop.WatchReadable(control->Fd(), [&] { control->Dispatch(); });
        // Until another program sets the selection, then until the last
        // reader has its bytes.
        while ((control->Owning() && !control->Broken()) || server.Transfers() > 0) {
            if (control->Broken() && watch)
                watch.reset();
            loop.PumpWithoutInput(watch ? control->Fd() : server.Fd(), std::chrono::seconds(60));
        }
    }
    control.reset();
    _exit(0);
}

// Whether main() checks for the keeper, so that it can be started afresh.
bool entryChecks = false;

// Writes the content laid out for the keeper, each block straight from where
// it is.
bool WriteContent(int fd, const std::vector<WaylandKeptType>& types, bool primary)
{
    std::map<const std::string*, std::uint32_t> numbers;
    std::vector<const std::string*> blocks;
    for (const WaylandKeptType& type : types)
        if (numbers.emplace(type.bytes.get(), static_cast<std::uint32_t>(blocks.size())).second)
            blocks.push_back(type.bytes.get());
    std::string out;
    const auto number = [&](auto n) { out.append(reinterpret_cast<const char*>(&n), sizeof n); };
    number(static_cast<std::uint8_t>(primary ? 1 : 0));
    number(static_cast<std::uint32_t>(blocks.size()));
    for (const std::string* block : blocks) {
        number(static_cast<std::uint64_t>(block->size()));
        if (!WriteFully(fd, std::exchange(out, {})) || !WriteFully(fd, *block))
            return false;
    }
    number(static_cast<std::uint32_t>(types.size()));
    for (const WaylandKeptType& type : types) {
        number(static_cast<std::uint32_t>(type.type.size()));
        out += type.type;
        number(numbers.at(type.bytes.get()));
    }
    return WriteFully(fd, out);
}

} // namespace

void ServeIfStartedAsWaylandClipboardKeeper()
{
    entryChecks = true;
    const char* value = std::getenv(kVariable);
    if (value == nullptr || std::strcmp(value, kValue) != 0)
        return;
    unsetenv(kVariable);
    RunKeeper(kTextFd, kReadyFd);
}

bool StartWaylandClipboardKeeper(const std::vector<WaylandKeptType>& types, bool primary)
{
    if (types.empty())
        return false;
    for (const WaylandKeptType& type : types)
        if (!type.bytes)
            return false;
    return StartKeeperProcess({
        .contentName = "tamsel-wayland-clipboard-content",
        .writeContent = [&](int fd) { return WriteContent(fd, types, primary); },
        .variable = kVariable,
        .value = kValue,
        .startAfresh = entryChecks,
        .serveHere = [] { RunKeeper(kTextFd, kReadyFd); },
    });
}

} // namespace tamsel
