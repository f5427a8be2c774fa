// The Wayland clipboard against real peers (wl-copy, wl-paste, xclip through
// XWayland, and owners of our own) on a headless sway of its own, in the
// loop of poll() (HostLoop.h) that runs while the clipboard waits.

#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "clipboard/wayland/WaylandClipboardSystem.h"
#include "clipboard/wayland/WaylandDataControl.h"
#include "clipboard/HostLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace tamsel {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends are included, so Bytes(1, 255) gives 255 bytes: each value but the zero that would end
// the text.
std::string Bytes(int from, int to)
{
    std::string bytes;
    // An int counts here because an unsigned char could never exceed 255 and the loop would not
    // end.
    for (int b = from; b <= to; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Random bytes 1..255 (the text ends at a zero).
std::string RandomText(std::size_t size)
{
    // The fixed seed gives the same bytes on each run, so a failed comparison can be repeated.
    std::mt19937 random(34);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text(size, '\0');
    for (char& c : text)
        c = static_cast<char>(byte(random));
    return text;
}

std::string ReadAll(int fd)
{
    std::string out;
    char buffer[65536];
    // pread takes its offset from what has been gathered so far. The shared file position, which
    // the child's writes left at the end of the output, therefore needs no rewinding.
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()))) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// Runs `command` through the shell with `input` on its stdin, pumping the
// loop (this process may be the one serving it) until it ends; its output.
std::string Shell(const std::string& command, const std::string& input = {}, int* status = nullptr)
{
    // Memory files rather than pipes: a command can write 16 MiB without anyone draining it, and a
    // process it leaves behind with its output open does not keep us waiting for an end of file.
    const int in = memfd_create("in", MFD_CLOEXEC);
    const int out = memfd_create("out", MFD_CLOEXEC);
    if (in < 0 || out < 0 || write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return "(no memfd)";
    // The position is shared with the child across fork. Without the rewind its stdin would start
    // at the end and read as empty.
    lseek(in, 0, SEEK_SET);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 lose the close-on-exec flag, so the shell gets stdin and stdout
        // but not the two original descriptors.
        dup2(in, 0);
        dup2(out, 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit keeps the child from running the test program's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    int result = -1;
    // A blocking wait would deadlock when the command reads a text this process serves: it would
    // wait for bytes that only the pumped loop sends.
    while (waitpid(pid, &result, WNOHANG) == 0)
        PollLoop().PumpWithoutInput(-1, 20ms);
    if (status != nullptr)
        *status = result;
    std::string output = ReadAll(out);
    close(in);
    close(out);
    return output;
}

// wl-copy leaves a process of its own serving the text.
void WlCopy(const std::string& bytes, const std::string& type = {})
{
    // Starts as a failure, so a Shell that returns early without setting the status also fails the
    // assertion. That assertion leaves only this helper; the calling test goes on.
    int status = -1;
    Shell("wl-copy" + (type.empty() ? std::string() : " --type '" + type + "'"), bytes, &status);
    ASSERT_EQ(status, 0);
}

std::string WlPaste(const std::string& arguments = "-n")
{
    // By default -n stops wl-paste from adding a newline, which would spoil byte comparisons. The
    // timeout ends a paste that nobody answers.
    return Shell("timeout 10 wl-paste " + arguments + " 2>/dev/null");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty entry: "a\nb\n" gives two lines, and an empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A misbehaving owner of our own (tests/support/wayland_owner.cpp), ready
// once made.
class Owner {
public:
    explicit Owner(const std::string& mode, const std::string& bytes = "0")
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            execl(TAMSEL_WAYLAND_OWNER, TAMSEL_WAYLAND_OWNER, mode.c_str(), bytes.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // With our copy of the writing end closed, a helper that dies before reporting ends the
        // read below instead of blocking it for good.
        close(out[1]);
        char line[6] = {};
        // The six bytes carry no terminating zero, hence the explicit length.
        ready_ = pid_ > 0 && read(out[0], line, 6) == 6 && std::string(line, 6) == "ready\n";
        close(out[0]);
    }
    ~Owner()
    {
        // The check matters beyond tidiness: pid_ stays -1 when no child was made, and kill(-1,
        // ...) signals every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

class WaylandClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "run under tests/support/with-sway.sh";
        Use(WaylandClipboardLimits{});
    }

    void Use(const WaylandClipboardLimits& limits)
    {
        // From here until the new system is stored, system_ points to a destroyed object.
        clipboard_.reset();
        std::unique_ptr<WaylandClipboardSystem> system = WaylandClipboardSystem::Make(limits);
        ASSERT_NE(system, nullptr) << "no data control";
        // Taken before the move, since the clipboard becomes the owner. The pointer is good only
        // as long as clipboard_ holds this system.
        system_ = system.get();
        clipboard_ = std::make_unique<TClipboard>(std::move(system));
    }

    std::vector<std::string> FormatNames()
    {
        std::vector<std::string> names;
        for (const FormatId format : clipboard_->FormatList())
            names.push_back(clipboard_->FormatName(format));
        return names;
    }

    WaylandClipboardSystem* system_ = nullptr;
    std::unique_ptr<TClipboard> clipboard_;
};

TEST_F(WaylandClipboard, SpeaksTheCompositorsDataControl)
{
    EXPECT_STREQ(system_->Protocol(), "wlr-data-control-unstable-v1");
    EXPECT_EQ(system_->Description(), "Wayland clipboard (wlr-data-control-unstable-v1)");
}

TEST_F(WaylandClipboard, ReadsWhatWlCopyPutsByteForByte)
{
    // 16 << 20 is 16777216 bytes, far more than a pipe holds at once, so the large case has to
    // pass in many pieces.
    for (const std::string& bytes : {Bytes(1, 255), RandomText(16 << 20)}) {
        WlCopy(bytes);
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing megabytes of
        // random bytes.
        EXPECT_TRUE(clipboard_->GetAsText() == bytes) << bytes.size() << " bytes";
    }
}

TEST_F(WaylandClipboard, SetIsReadByWlPasteByteForByte)
{
    for (const std::string& bytes : {Bytes(1, 255), RandomText(16 << 20)}) {
        clipboard_->SetAsText(bytes);
        EXPECT_TRUE(WlPaste() == bytes) << bytes.size() << " bytes";
        // And read back by this program, through the compositor.
        EXPECT_TRUE(clipboard_->GetAsText() == bytes) << bytes.size() << " bytes";
    }
    EXPECT_EQ(Lines(WlPaste("-l")), WaylandTextTypes());
}

TEST_F(WaylandClipboard, TheFormatsAreTheMimeTypesAsWlPasteListsThem)
{
    struct Case {
        std::string bytes, type;
    };
    for (const Case& c : {Case{"plain", ""}, Case{"<b>x</b>", "text/html"}, Case{"\x89PNG", "image/png"}}) {
        WlCopy(c.bytes, c.type);
        const std::vector<std::string> listed = Lines(WlPaste("-l"));
        ASSERT_FALSE(listed.empty());
        // Comparing vectors checks the order as well as the names.
        EXPECT_EQ(FormatNames(), listed) << c.type;
        // Each format's bytes are its type's.
        for (const FormatId format : clipboard_->FormatList()) {
            const FormatData data = clipboard_->ReadFormat(format);
            EXPECT_EQ(data.kind, FormatData::Kind::Bytes);
            EXPECT_EQ(data.bytes, c.bytes) << clipboard_->FormatName(format);
        }
    }
    // A type keeps its number for the run; numbers are clear of the classic formats'.
    const std::vector<FormatId> first = clipboard_->FormatList();
    WlCopy("again", "image/png");
    // The same type offered by a new owner must give the same number, so numbers belong to types
    // and not to offers.
    EXPECT_EQ(clipboard_->FormatList(), first);
    EXPECT_GE(first.front(), kFirstWaylandFormat);
    EXPECT_EQ(clipboard_->GetAsText(), "") << "no text type offered";
}

TEST_F(WaylandClipboard, ASilentOwnerCannotBeOpenedWithinThreeSeconds)
{
    Owner owner("silent");
    ASSERT_TRUE(owner.Ready());
    const Clock::time_point start = Clock::now();
    try {
        clipboard_->GetAsText();
        ADD_FAILURE() << "read a text from an owner that writes none";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    EXPECT_LT(Clock::now() - start, 3s);
}

TEST_F(WaylandClipboard, AnOwnerThatDiesPartWayIsAFailedReadNotAShortText)
{
    Owner owner("half", "100000");
    ASSERT_TRUE(owner.Ready());
    // The bytes that did arrive must not be returned as if they were the whole text.
    EXPECT_THROW(clipboard_->GetAsText(), ClipboardError);
}

TEST_F(WaylandClipboard, MoreThanTheLimitIsTooLarge)
{
    WaylandClipboardLimits limits;
    limits.maxDataBytes = 1 << 20;
    Use(limits);
    // One byte over the limit: 1048577 against 1048576.
    WlCopy(RandomText((1 << 20) + 1));
    try {
        clipboard_->GetAsText();
        ADD_FAILURE() << "read past the limit";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Clipboard text too large");
    }
    WlCopy(RandomText(1 << 20));
    EXPECT_EQ(clipboard_->GetAsText().size(), std::size_t{1} << 20) << "the limit itself is taken";
}

TEST_F(WaylandClipboard, AReaderThatStopsReadingIsDroppedAndTheOthersAreServed)
{
    WaylandClipboardLimits limits;
    limits.readerPatience = 500ms;
    Use(limits);
    const std::string text = RandomText(16 << 20);
    clipboard_->SetAsText(text);
    // A reader of our own asks and never reads.
    std::unique_ptr<WaylandDataControl> stalled = WaylandDataControl::Connect(2s);
    ASSERT_NE(stalled, nullptr);
    // Lets the compositor's announcement of the current selection arrive before the text is asked
    // for.
    ASSERT_TRUE(stalled->Roundtrip(Clock::now() + 2s));
    // The descriptor stays open and unread. At 16 MiB the text cannot fit in the pipe, so the
    // transfer stays pending; a short text could be finished at once.
    const int fd = stalled->Receive("text/plain");
    ASSERT_GE(fd, 0);
    const Clock::time_point until = Clock::now() + 2s;
    // The request reaches our system through the compositor, so the loop must be pumped before the
    // transfer can show up.
    while (system_->Transfers() == 0 && Clock::now() < until)
        PollLoop().PumpWithoutInput(-1, 10ms);
    EXPECT_EQ(system_->Transfers(), 1u);

    EXPECT_TRUE(WlPaste() == text) << "another reader meanwhile";
    const Clock::time_point dropped = Clock::now() + 3s;
    // The 3 s deadline leaves ample room over the 500 ms patience set above.
    while (system_->Transfers() > 0 && Clock::now() < dropped)
        PollLoop().PumpWithoutInput(-1, 50ms);
    EXPECT_EQ(system_->Transfers(), 0u) << "the stalled reader is still served";
    EXPECT_LT(ReadAll(fd).size(), text.size());
    close(fd);
}

TEST_F(WaylandClipboard, TheTextOutlivesTheSystemForWaylandAndX11Readers)
{
    const std::string text = Bytes(1, 255);
    clipboard_->SetAsText(text);
    clipboard_.reset(); // the program's end
    EXPECT_TRUE(WlPaste() == text);
    // An X11 program reads it where it has the keyboard focus (as a
    // terminal running xclip has).
    const pid_t window = fork();
    if (window == 0) {
        // The message window closes itself after 20 s, even if the test ends before killing it.
        execlp("xmessage", "xmessage", "-timeout", "20", "focus", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string x11;
    // The window needs time to appear and gain focus, so early tries may come back empty. The loop
    // stops at the first full match, or after 50 tries.
    for (int i = 0; i < 50 && x11 != text; ++i) {
        std::this_thread::sleep_for(100ms);
        x11 = Shell("timeout 5 xclip -o -selection clipboard 2>/dev/null");
    }
    kill(window, SIGTERM);
    waitpid(window, nullptr, 0);
    EXPECT_TRUE(x11 == text) << x11.size() << " bytes through XWayland";

    // Until another program sets the clipboard.
    WlCopy("next");
    // A new owner must displace the text that outlived the program.
    EXPECT_EQ(WlPaste(), "next");
}

} // namespace
} // namespace tamsel

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
