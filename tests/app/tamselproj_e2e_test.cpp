// The real program on a real X11 display and clipboard, driven as its user
// drives it: keys through xdotool, the clipboard through xclip.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Runs a shell command; returns what it wrote.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            out.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return out;
}

void Keys(const std::string& keys)
{
    ASSERT_EQ(std::system(("xdotool key --delay 30 " + keys).c_str()), 0);
    std::this_thread::sleep_for(300ms);
}

std::string ClipboardText()
{
    return Output("xclip -o -selection clipboard 2>/dev/null");
}

void PutClipboard(const std::string& bytes)
{
    FILE* pipe = popen("xclip -i -selection clipboard", "w");
    ASSERT_NE(pipe, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), pipe);
    pclose(pipe);
    std::this_thread::sleep_for(200ms);
}

pid_t Spawn(const char* path, const std::string& arg = {}, bool checkLeaks = true)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!checkLeaks) {
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
        if (arg.empty()) {
            execl(path, path, static_cast<char*>(nullptr));
        } else {
            execl(path, path, arg.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return pid;
}

// The id of the first visible window whose name matches `pattern`, waiting
// up to `timeout` for it.
std::string WaitForWindow(const std::string& pattern, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        std::istringstream ids(Output("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
        std::string id;
        if (ids >> id) {
            std::this_thread::sleep_for(300ms); // let it take the focus
            return id;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

const std::string kMainWindow = "^Tamsel =o\\)$";

class Program : public ::testing::Test {
protected:
    void Start()
    {
        pid_ = Spawn(TAMSEL_PROGRAM);
        ASSERT_FALSE(WaitForWindow(kMainWindow).empty()) << "the main window did not open";
    }

    // Closes the main window with the window manager's close command.
    void CloseAndExpectExitCode0()
    {
        Keys("alt+F4");
        int status = -1;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(WIFEXITED(status)) << "the program did not end";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        pid_ = 0;
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid_ = 0;
};

// Focus order: BinEdit, BinMemo, Set!, Clear, Refresh, FormatsMemo, RichEdit, About.

TEST_F(Program, SetPutsTheTypedBytesOntoTheClipboard)
{
    // A fresh display: the clipboard has no owner, which the toolkit's own
    // paste does not survive.
    ASSERT_NE(std::system("xclip -o -selection clipboard >/dev/null 2>&1"), 0);
    Start();
    PutClipboard("before");
    ASSERT_EQ(std::system("xdotool type --delay 20 '72*105*13*10*255'"), 0);
    Keys("Return");
    EXPECT_EQ(ClipboardText(), "before") << "Enter in the entry set the clipboard";

    Keys("Tab Tab space");
    EXPECT_EQ(ClipboardText(), "Hi\r\n\xff");

    // The entry keeps its text.
    Keys("shift+Tab shift+Tab ctrl+a ctrl+c");
    EXPECT_EQ(ClipboardText(), "72*105*13*10*255");
    CloseAndExpectExitCode0();
}

TEST_F(Program, RefreshListsTheClipboardsBytesAndFormats)
{
    Start();
    PutClipboard("Hi!\r\n\x01\xfe"s);
    std::istringstream targets(Output("xclip -o -selection clipboard -t TARGETS"));
    int offered = 0;
    for (std::string line; std::getline(targets, line);) {
        ++offered;
    }
    ASSERT_GT(offered, 0);

    Keys("Tab Tab Tab Tab space");                  // Refresh
    Keys("Tab ctrl+a ctrl+c");                      // FormatsMemo
    std::istringstream formats(ClipboardText());
    int lines = 0;
    for (std::string line; std::getline(formats, line); ++lines) {
        ASSERT_TRUE(!line.empty() && line.back() == '\r') << "lines end in CR LF";
        line.pop_back();
        EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, offered);

    Keys("shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a ctrl+c"); // BinMemo
    EXPECT_EQ(ClipboardText(), "72 105 33 13 10 1 254 \r\n");
    CloseAndExpectExitCode0();
}

TEST_F(Program, AClipboardThatCannotBeOpenedAtStartIsReportedThenTheWindowWorks)
{
    // It leaves at once when it loses the clipboard, without tidying up.
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, "never", false);
    std::this_thread::sleep_for(500ms);
    pid_ = Spawn(TAMSEL_PROGRAM);
    // The box is captioned with the program's title, the executable's name.
    const std::string box = WaitForWindow("^tamselproj$");
    ASSERT_FALSE(box.empty()) << "no message box";
    EXPECT_EQ(Output("xdotool search --onlyvisible --name '" + kMainWindow + "'"), "")
        << "the main window opened before the box";
    Keys("Return");
    ASSERT_FALSE(WaitForWindow(kMainWindow).empty()) << "the main window did not open";

    ASSERT_EQ(std::system("xdotool type --delay 20 '49'"), 0);
    Keys("Tab Tab space");
    EXPECT_EQ(ClipboardText(), "1");
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

} // namespace
