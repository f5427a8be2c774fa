// The real program on a real X11 display and clipboard, driven as its user
// drives it: keys through xdotool, the clipboard through xclip.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

pid_t Spawn(const char* path, const std::vector<std::string>& args = {}, bool checkLeaks = true)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!checkLeaks) {
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
        std::vector<char*> argv{const_cast<char*>(path)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(path, argv.data());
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

// The bytes of a format other than the text, from the keyboard: the Menu
// key on the format's line opens the menu, B its first item, the window of
// the format's bytes; its listing copies as the byte view's does.
TEST_F(Program, TheMenuKeyOnAFormatsLineOpensTheWindowOfItsBytes)
{
    ASSERT_EQ(std::system("printf '<b>x</b>\\n' | xclip -selection clipboard -t text/html"), 0);
    std::this_thread::sleep_for(200ms);
    std::istringstream targets(Output("xclip -o -selection clipboard -t TARGETS"));
    int line = 0;
    for (std::string target; std::getline(targets, target) && target != "text/html";)
        ++line;
    Start();
    Keys("Tab Tab Tab Tab Tab ctrl+Home"); // FormatsMemo
    for (int i = 0; i < line; ++i)
        Keys("Down");
    Keys("Menu b");
    const std::string window = WaitForWindow("^Format [0-9]+ \\(text/html\\): 9 bytes$");
    ASSERT_FALSE(window.empty()) << "no window of the format's bytes";
    Keys("ctrl+Home shift+End ctrl+c");
    EXPECT_EQ(ClipboardText(), "60 98 62 120 60 47 98 62 10 ");
    Keys("ctrl+a ctrl+c");
    EXPECT_EQ(ClipboardText(), "60 98 62 120 60 47 98 62 10 \r\n");

    // Esc closes it; the main window stays.
    Keys("Escape");
    EXPECT_TRUE(WaitForWindow("^Format [0-9]+ ", 1s).empty()) << "Esc did not close it";
    CloseAndExpectExitCode0();
}

// The inspector opens from the formats view's menu and from Ctrl+I anywhere
// in the main window, and Esc closes it.
TEST_F(Program, TheInspectorOpensFromTheFormatsMenuAndFromCtrlI)
{
    ASSERT_EQ(std::system("printf abc | xclip -selection clipboard"), 0);
    std::this_thread::sleep_for(200ms);
    Start();
    Keys("Tab Tab Tab Tab Tab ctrl+Home"); // FormatsMemo
    Keys("Menu i");
    ASSERT_FALSE(WaitForWindow("^Tamsel: the clipboard inspector$").empty()) << "not from the menu";
    Keys("Escape");
    ASSERT_TRUE(WaitForWindow("^Tamsel: the clipboard inspector$", 1s).empty()) << "Esc did not close it";
    Keys("ctrl+i");
    EXPECT_FALSE(WaitForWindow("^Tamsel: the clipboard inspector$").empty()) << "not from Ctrl+I";
    Keys("Escape");
    CloseAndExpectExitCode0();
}

// A copy from a view is the program's own clipboard text, as Set!'s is: with
// no clipboard manager running, it is still there after the program ends.
TEST_F(Program, ACopyFromTheByteViewOutlivesTheProgram)
{
    PutClipboard("Hi");
    Start();
    Keys("Tab ctrl+Home shift+ctrl+End ctrl+c"); // BinMemo
    EXPECT_EQ(ClipboardText(), "72 105 \r\n");
    Keys("ctrl+Home shift+Right shift+Right shift+Right ctrl+c");
    EXPECT_EQ(ClipboardText(), "72 ");
    CloseAndExpectExitCode0();
    EXPECT_EQ(ClipboardText(), "72 ");
}

TEST_F(Program, AClipboardThatCannotBeOpenedAtStartIsReportedThenTheWindowWorks)
{
    // It leaves at once when it loses the clipboard, without tidying up.
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"never"}, false);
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

// An owner (or a bridge, as XWayland's on wlroots) that refuses a window
// that never had the focus: the start-up read is reported as failed, not
// shown as an empty clipboard, and is made again once the window has the
// focus.
TEST_F(Program, AReadRefusedAtStartIsReportedAndMadeAgainWhenTheWindowGetsTheFocus)
{
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--refuse-first", "1"}, false);
    std::this_thread::sleep_for(500ms);
    pid_ = Spawn(TAMSEL_PROGRAM);
    ASSERT_FALSE(WaitForWindow("^tamselproj$").empty()) << "no message box";
    Keys("Return");
    ASSERT_FALSE(WaitForWindow(kMainWindow).empty()) << "the main window did not open";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Output("xdotool search --onlyvisible --name '^tamselproj$'"), "") << "a message box is open";
    // The owner's text is its answer to its third request ("reply 3").
    Keys("Tab ctrl+a ctrl+c"); // BinMemo
    EXPECT_EQ(ClipboardText(), "114 101 112 108 121 32 51 \r\n");
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

// Owners that cannot be trusted, met at start: each is reported or shown for
// what it is, and the window works afterwards.
TEST_F(Program, HostileOwnersAtStartAreReportedOrShownAndTheWindowWorksAfter)
{
    const struct {
        const char* what;
        std::vector<std::string> owner;
        bool reported;
        int formats; // lines of FormatsMemo
    } cases[] = {
        // The refresh stops at the text, before the formats.
        {"an endless transfer", {"--incr", "4194304", "--forever"}, true, 0},
        {"formats that are no list of atoms", {"--targets-type", "STRING"}, false, 0},
        {"a thousand formats", {"--targets", "1000"}, false, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, c.owner, false);
        std::this_thread::sleep_for(500ms);
        pid_ = Spawn(TAMSEL_PROGRAM);
        if (c.reported) {
            // An endless transfer is given up by its limits, some seconds in.
            ASSERT_FALSE(WaitForWindow("^tamselproj$", 40s).empty()) << "no message box";
            Keys("Return");
        }
        ASSERT_FALSE(WaitForWindow(kMainWindow).empty()) << "the main window did not open";
        EXPECT_EQ(Output("xdotool search --onlyvisible --name '^tamselproj$'"), "")
            << "a message box is open";

        // (With no lines there is nothing to copy, and the owner keeps the
        // clipboard: not read here, since an endless one never ends.)
        Keys("Tab Tab Tab Tab Tab ctrl+a ctrl+c"); // FormatsMemo
        if (c.formats > 0) {
            const std::string formats = ClipboardText();
            EXPECT_EQ(std::count(formats.begin(), formats.end(), '\n'), c.formats);
        }
        // Usable after: a clipboard of another owner is shown.
        PutClipboard("ok");
        Keys("shift+Tab space"); // Refresh
        Keys("shift+Tab shift+Tab shift+Tab ctrl+a ctrl+c"); // BinMemo
        EXPECT_EQ(ClipboardText(), "111 107 \r\n");
        CloseAndExpectExitCode0();
        kill(owner, SIGTERM);
        waitpid(owner, nullptr, 0);
    }
}

// The window's client origin, and the frame the window manager put around it.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
};

Placement PlacementOf(const std::string& window)
{
    // xwininfo, not xdotool: xdotool's position of a framed window counts
    // the frame twice.
    Placement p;
    std::istringstream info(Output("xwininfo -id " + window));
    for (std::string line; std::getline(info, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const int value = std::atoi(line.c_str() + colon + 1);
        if (line.find("Absolute upper-left X") != std::string::npos) p.x = value;
        if (line.find("Absolute upper-left Y") != std::string::npos) p.y = value;
        if (line.find("  Width") == 0) p.width = value;
        if (line.find("  Height") == 0) p.height = value;
    }
    const std::string extents = Output("xprop -id " + window + " _NET_FRAME_EXTENTS");
    std::sscanf(extents.c_str() + std::min(extents.find('='), extents.size()), "= %d, %d, %d, %d",
                &p.left, &p.right, &p.top, &p.bottom);
    return p;
}

// Windows of the process that are mapped (its menus among them).
int VisibleWindows(pid_t pid)
{
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    int count = 0;
    for (std::string id; ids >> id;)
        ++count;
    return count;
}

// How long until the process maps one more window than `before`, or none.
std::optional<std::chrono::milliseconds> TimeToNewWindow(pid_t pid, int before, std::chrono::steady_clock::time_point from,
                                                          std::chrono::milliseconds timeout)
{
    while (std::chrono::steady_clock::now() - from < timeout) {
        if (VisibleWindows(pid) > before)
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// An owner that announces a transfer in pieces and never sends one: the
// entry's menu decides Paste from the formats, at once, and its Paste reads
// through the program's reader, which gives up in its time.
TEST_F(Program, TheEntrysMenuComesAtOnceWithASilentOwnerAndItsPasteFailsInTime)
{
    Start();
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--incr", "4096", "--piece-delay", "600000"}, false);
    std::this_thread::sleep_for(500ms);
    const int before = VisibleWindows(pid_);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system("xdotool key Menu"), 0); // on BinEdit, which has the focus
    const std::optional<std::chrono::milliseconds> menu = TimeToNewWindow(pid_, before, start, 10s);
    ASSERT_TRUE(menu) << "no menu";
    EXPECT_LT(*menu, 1500ms) << "the menu took its time";
    std::this_thread::sleep_for(300ms);
    const auto pasted = std::chrono::steady_clock::now();
    Keys("p"); // Paste, enabled: the owner offers text
    ASSERT_FALSE(WaitForWindow("^tamselproj$", 6s).empty()) << "no message box";
    EXPECT_LT(std::chrono::steady_clock::now() - pasted, 4s);
    Keys("Return");
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

// An owner sending one byte every 1.5 s: the refresh is given up with Esc,
// reported as a failed read, and what was typed meanwhile is not lost.
TEST_F(Program, EscCancelsASlowTransferAndTheInputMeanwhileIsKept)
{
    Start();
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--incr", "1", "--piece-delay", "1500"}, false);
    std::this_thread::sleep_for(500ms);
    Keys("Tab Tab Tab Tab space"); // Refresh
    std::this_thread::sleep_for(1s);
    // Back to BinEdit and typed into it while the read goes on.
    Keys("shift+Tab shift+Tab shift+Tab shift+Tab");
    ASSERT_EQ(std::system("xdotool type --delay 20 '50'"), 0);
    const auto escaped = std::chrono::steady_clock::now();
    Keys("Escape");
    ASSERT_FALSE(WaitForWindow("^tamselproj$", 5s).empty()) << "no message box";
    EXPECT_LT(std::chrono::steady_clock::now() - escaped, 3s);
    Keys("Return");
    std::this_thread::sleep_for(500ms);
    Keys("Tab Tab space"); // Set!
    EXPECT_EQ(ClipboardText(), "2");
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

// The close box during a slow read gives the read up and ends the program,
// with no report of the read it gave up in the way.
TEST_F(Program, TheCloseBoxDuringASlowReadEndsTheProgram)
{
    Start();
    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--incr", "1", "--piece-delay", "1500"}, false);
    std::this_thread::sleep_for(500ms);
    Keys("Tab Tab Tab Tab space"); // Refresh
    std::this_thread::sleep_for(1s);
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

// The middle button pastes the primary selection's text into the entry,
// read as the clipboard is: exact, and a refusal is reported.
TEST_F(Program, TheMiddleButtonPastesThePrimarySelectionThroughTheProgramsReader)
{
    Start();
    const std::string main = WaitForWindow(kMainWindow);
    const auto [x, y, width, height, left, right, top, bottom] = PlacementOf(main);
    const std::string binEdit = std::to_string(x + 100) + " " + std::to_string(y + 42);
    ASSERT_EQ(std::system("printf '49*50' | xclip -selection primary -i"), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(std::system(("xdotool mousemove " + binEdit + " click 2").c_str()), 0);
    std::this_thread::sleep_for(500ms);
    Keys("Tab Tab space"); // Set!, from BinEdit
    EXPECT_EQ(ClipboardText(), "12");

    const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--selection", "PRIMARY", "--refuse", "UTF8_STRING"}, false);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(std::system(("xdotool mousemove " + binEdit + " click 2").c_str()), 0);
    EXPECT_FALSE(WaitForWindow("^tamselproj$", 5s).empty()) << "the refusal was not reported";
    Keys("Return");
    CloseAndExpectExitCode0();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

TEST_F(Program, AboutDialogIsModalCentredAndKeepsPlaceFocusAndTextBetweenOpenings)
{
    const std::string about = "^About Tamsel =o\\)$";
    PutClipboard("before");
    Start();
    ASSERT_EQ(std::system("xdotool type --delay 20 '65'"), 0);
    const std::string main = WaitForWindow(kMainWindow);
    Keys("shift+Tab space"); // About is last in the focus order
    std::string dialog = WaitForWindow(about);
    ASSERT_FALSE(dialog.empty()) << "About did not open the dialog";

    // Centred on the 1280 x 1024 screen, frame included.
    const Placement first = PlacementOf(dialog);
    EXPECT_NEAR(first.x - first.left + (first.left + first.width + first.right) / 2.0, 640, 2);
    EXPECT_NEAR(first.y - first.top + (first.top + first.height + first.bottom) / 2.0, 512, 2);

    // The main window takes no input meanwhile: a click on Set! does nothing.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + main + " 200 64 click 1").c_str()), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ClipboardText(), "before");
    EXPECT_FALSE(WaitForWindow(about, 1s).empty()) << "a click on the main window closed the dialog";

    Keys("Escape");
    EXPECT_FALSE(WaitForWindow(about, 1s).empty()) << "Esc closed the dialog";
    Keys("Return"); // OK has the focus the first time
    EXPECT_TRUE(WaitForWindow(about, 1s).empty()) << "Enter on OK did not close the dialog";

    // Moved, closed, shown again: where it was left.
    Keys("space");
    dialog = WaitForWindow(about);
    ASSERT_FALSE(dialog.empty());
    ASSERT_EQ(std::system(("xdotool windowmove " + dialog + " 100 80").c_str()), 0);
    std::this_thread::sleep_for(300ms);
    const Placement moved = PlacementOf(dialog);
    Keys("Return");
    Keys("space");
    dialog = WaitForWindow(about);
    ASSERT_FALSE(dialog.empty());
    const Placement again = PlacementOf(dialog);
    EXPECT_EQ(again.x, moved.x);
    EXPECT_EQ(again.y, moved.y);

    // Text typed into the memo, and the focus there, survive the close box.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + dialog + " 200 60 click 1").c_str()), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(std::system("xdotool type --delay 20 'zz'"), 0);
    Keys("alt+F4");
    EXPECT_TRUE(WaitForWindow(about, 1s).empty()) << "the close box did not close the dialog";
    Keys("space");
    dialog = WaitForWindow(about);
    ASSERT_FALSE(dialog.empty());
    Keys("Return"); // in the memo: a new line, the dialog stays
    EXPECT_FALSE(WaitForWindow(about, 1s).empty()) << "Enter in the memo closed the dialog";
    Keys("ctrl+a ctrl+c");
    const std::string memo = ClipboardText();
    EXPECT_NE(memo.find("zz"), std::string::npos) << memo;
    EXPECT_NE(memo.find("256..."), std::string::npos) << memo;
    Keys("Tab Return"); // on to OK, which closes it
    EXPECT_TRUE(WaitForWindow(about, 1s).empty());

    // Closing the main window ends the program, the hidden dialog or not.
    CloseAndExpectExitCode0();
}

} // namespace

namespace {

// A file of `bytes` in a folder of the test's own, for an owner to serve.
std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = "/tmp/tamsel-e2e-" + std::to_string(getpid()) + "-" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// How many pixels of `colour` ("#FF0000") the rich-text view of `window`
// shows.
int ViewPixels(const std::string& window, const std::string& colour)
{
    const std::string shot = "/tmp/tamsel-e2e-" + std::to_string(getpid()) + "-shot.png";
    if (std::system(("import -window " + window + " " + shot).c_str()) != 0)
        return -1;
    // RichEdit: at 8, 208 of the client area, 425 x 89.
    const std::string count = Output("convert " + shot + " -crop 425x89+8+208 +repage txt:- | grep -ci '" +
                                     colour + "'");
    std::remove(shot.c_str());
    return std::atoi(count.c_str());
}

} // namespace

// Markup nested deep enough to crash or freeze the toolkit's layout is
// shown as its text, at once, and the window works after.
TEST_F(Program, DeeplyNestedMarkupIsShownAsItsTextPromptly)
{
    const struct {
        const char* what;
        std::string html;
    } cases[] = {
        {"tables", Repeat("<table><tr><td>", 17000) + "x"},
        {"bold", Repeat("<b>", 87000) + "x"},
        {"divisions", Repeat("<div>", 52000) + "x"},
        {"lists", Repeat("<ul><li>", 32000) + "x"},
    };
    const std::string text = WriteFile("text", "plain words");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string html = WriteFile("html", c.html);
        const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, {"--text", text, "--serve", "text/html=" + html}, false);
        std::this_thread::sleep_for(500ms);
        const auto started = std::chrono::steady_clock::now();
        pid_ = Spawn(TAMSEL_PROGRAM);
        ASSERT_FALSE(WaitForWindow(kMainWindow, 10s).empty()) << "the main window did not open";
        EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
        Keys("Tab Tab Tab Tab Tab Tab ctrl+a ctrl+c"); // RichEdit
        EXPECT_EQ(ClipboardText(), "plain words");
        CloseAndExpectExitCode0();
        kill(owner, SIGTERM);
        waitpid(owner, nullptr, 0);
        std::remove(html.c_str());
    }
    std::remove(text.c_str());
}

// A picture alone on the clipboard is shown at start-up.
TEST_F(Program, APictureAloneIsShownAtStartUp)
{
    const std::string png = "/tmp/tamsel-e2e-" + std::to_string(getpid()) + "-p.png";
    ASSERT_EQ(std::system(("convert -size 120x40 xc:red " + png).c_str()), 0);
    ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i " + png).c_str()), 0);
    std::this_thread::sleep_for(300ms);
    Start();
    const std::string window = WaitForWindow(kMainWindow);
    EXPECT_GT(ViewPixels(window, "#FF0000"), 120 * 40 / 2) << "the view does not show the picture";
    CloseAndExpectExitCode0();
    std::remove(png.c_str());
}

// Content that names files (an SVG's pictures, as a picture of its own or
// inside markup) never makes the program open them: not a local picture,
// not a FIFO, which would hold the window for good.
TEST_F(Program, ContentNamingLocalFilesOpensNoneOfThem)
{
    const std::string dir = "/tmp/tamsel-e2e-" + std::to_string(getpid()) + "-named";
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir " + dir + " && mkfifo " + dir + "/fifo && convert -size 8x8 xc:blue " +
                           dir + "/p.png").c_str()), 0);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"40\" height=\"40\"><image xlink:href=\"" + dir + "/fifo\" width=\"20\" height=\"20\"/>"
                            "<image xlink:href=\"file://" + dir + "/p.png\" width=\"20\" height=\"20\"/></svg>";
    const std::string base64 = Output("printf '%s' '" + svg + "' | base64 -w0");
    const std::string html = "svg <img src=\"data:image/svg+xml;base64," + base64 + "\"><img src=\"" + dir +
                             "/fifo\"><img src=\"file://" + dir + "/p.png\">";
    const struct {
        const char* what;
        std::vector<std::string> serve;
    } cases[] = {
        {"an SVG picture", {"--serve", "image/svg+xml=" + WriteFile("svg", svg)}},
        {"markup", {"--serve", "text/html=" + WriteFile("named-html", html)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--targets", "1"};
        args.insert(args.end(), c.serve.begin(), c.serve.end());
        const pid_t owner = Spawn(TAMSEL_LAZY_OWNER, args, false);
        std::this_thread::sleep_for(500ms);
        const std::string log = dir + "/strace.log";
        pid_ = Spawn("/usr/bin/strace", {"-f", "-qq", "-e", "trace=open,openat,openat2,stat,newfstatat,statx,access",
                                         "-o", log, TAMSEL_PROGRAM}, false);
        ASSERT_FALSE(WaitForWindow(kMainWindow, 20s).empty()) << "the main window did not open";
        // The window answers: About opens its dialog. (Nothing is copied:
        // the tracer would follow what serves a copy after the program.)
        Keys("shift+Tab space");
        EXPECT_FALSE(WaitForWindow("^About Tamsel =o\\)$", 5s).empty()) << "the window does not answer";
        Keys("Return"); // OK
        WaitForWindow(kMainWindow);
        Keys("alt+F4");
        int status = -1;
        for (int i = 0; i < 400 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(WIFEXITED(status)) << "the program did not end";
        pid_ = 0;
        kill(owner, SIGTERM);
        waitpid(owner, nullptr, 0);
        EXPECT_EQ(Output("grep -c '" + dir + "/\\(fifo\\|p.png\\)' " + log), "0\n") << Output("grep '" + dir + "' " + log);
    }
    std::system(("rm -rf " + dir + " /tmp/tamsel-e2e-" + std::to_string(getpid()) + "-*").c_str());
}
