// The clipboard inspector on the real clipboard of the platform, against
// owners of our own (on X11 one that sets _NET_WM_PID and one that does not;
// on Windows one with a format it renders only when asked), xclip's primary
// selection, and changes made by another program: 100 paced ones, and a
// burst of 10,000.

#include "tests/support/UiDriver.h"

#include "forms/Inspector.h"
#include "forms/tamsel.h"
#include "clipboard/TClipboard.h"
#include "tests/support/OtherProgram.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tamsel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::OtherProgram;

class InspectorTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Application->CreateForm(MainForm);
        MainForm->Show();
        testing::Pump();
    }
    void TearDown() override
    {
        MainForm = nullptr;
        AppTest::TearDown();
    }

    static TInspectorForm* Open()
    {
        ShowInspector();
        testing::Pump();
        return Inspector();
    }

    // The table's row of the format named `name`, or null.
    static const TListView::Row* RowNamed(TInspectorForm* inspector, const std::string& name)
    {
        for (const TListView::Row& row : inspector->FormatsList->Rows())
            if (row.size() > 1 && row[1] == name)
                return &row;
        return nullptr;
    }
    static int IndexNamed(TInspectorForm* inspector, const std::string& name)
    {
        const auto& rows = inspector->FormatsList->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].size() > 1 && rows[i][1] == name)
                return static_cast<int>(i);
        return -1;
    }

    // The changes the log's lines tell of: one each, or "(N changes)".
    static std::uint64_t ChangesLogged(const TInspectorForm* inspector)
    {
        std::uint64_t changes = 0;
        for (const std::string& line : inspector->LogLines()) {
            const std::size_t open = line.rfind(" (");
            if (open != std::string::npos && line.size() > 9 && line.compare(line.size() - 9, 9, " changes)") == 0)
                changes += std::stoull(line.substr(open + 2));
            else
                ++changes;
        }
        return changes;
    }
};

TEST(InspectorTexts, OwnersAreDescribedWhateverTheSystemTells)
{
    EXPECT_EQ(OwnerLines(std::nullopt), std::vector<std::string>{"The system does not tell who holds it."});
    EXPECT_EQ(OwnerLines(OwnerDescription{}), std::vector<std::string>{"No program holds it."});
    // Held, and nothing of the holder told (a Wayland compositor's answer).
    EXPECT_EQ(OwnerLines(OwnerDescription{.owned = true}),
              std::vector<std::string>{"A program holds it; the system does not tell which."});
    EXPECT_EQ(OwnerSummary(OwnerDescription{.owned = true}), "owner not told");
    OwnerDescription owner{true, 0x1e00004, "xterm.XTerm", "a title", true, 42, "xterm"};
    EXPECT_EQ(OwnerLines(owner), (std::vector<std::string>{"Window 0x1e00004, described by its client leader",
                                                           "Class: xterm.XTerm", "Title: a title", "Process 42: xterm"}));
    EXPECT_EQ(OwnerSummary(owner), "xterm (pid 42)");
    owner.process.clear();
    EXPECT_EQ(OwnerLines(owner).back(), "Process 42, no longer running here");
    EXPECT_EQ(OwnerSummary(owner), "pid 42");
    owner.pid.reset();
    EXPECT_EQ(OwnerLines(owner).back(), "Process: not told");
    EXPECT_EQ(OwnerSummary(owner), "window 0x1e00004");
    EXPECT_EQ(LogTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1234))).substr(5), ":01.234");
}

#ifdef _WIN32

TEST_F(InspectorTest, AWindowsOwnerOfOurOwnIsNamedAndItsDelayedFormatIsRenderedOnlyWhenAsked)
{
    const char* rendered = "inspected-rendered.txt";
    std::remove(rendered);
    OtherProgram owner(TAMSEL_INSPECTED_OWNER, {"serve", rendered}, "ready");
    ASSERT_TRUE(owner.Ready());
    TInspectorForm* inspector = Open();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->Selections(), std::vector<Selection>{Selection::Clipboard});
    const std::string described = inspector->OwnerMemo->Text();
    EXPECT_NE(described.find("Class: TamselInspectedOwner"), std::string::npos) << described;
    EXPECT_NE(described.find("Title: Inspected owner"), std::string::npos) << described;
    EXPECT_NE(described.find("Process " + std::to_string(owner.Pid()) + ": inspected_owner.exe"), std::string::npos)
        << described;

    const TListView::Row* html = RowNamed(inspector, "HTML Format");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ((*html)[2], "on request");
    ASSERT_NE(RowNamed(inspector, "CF_TEXT"), nullptr);
    EXPECT_EQ((*RowNamed(inspector, "CF_TEXT"))[3], "8-bit text");
    EXPECT_FALSE(std::ifstream(rendered).good()) << "rendered before it was asked for";

    // Asked for: rendered, and its size shown.
    inspector->FormatsList->SetSelected(IndexNamed(inspector, "HTML Format"));
    testing::Click(*inspector->ReadSizeBtn);
    ASSERT_TRUE(testing::WaitFor([&] { return (*RowNamed(inspector, "HTML Format"))[2] != "on request"; }, 5000));
    EXPECT_EQ((*RowNamed(inspector, "HTML Format"))[2], "13 bytes");
    std::string said;
    std::getline(std::ifstream(rendered) >> std::ws, said);
    EXPECT_EQ(said, "rendered");
    inspector->Close();
}

#else

TEST_F(InspectorTest, AnXOwnerOfOurOwnIsNamedWithOrWithoutItsPidAndItsFormatsListedBySize)
{
    for (const bool setsPid : {true, false}) {
        std::vector<std::string> arguments{"serve", "CLIPBOARD"};
        if (setsPid)
            arguments.insert(arguments.begin(), "--pid");
        OtherProgram owner(TAMSEL_DESCRIBED_OWNER, arguments, "ready");
        ASSERT_TRUE(owner.Ready());
        TInspectorForm* inspector = Open();
        ASSERT_NE(inspector, nullptr);
        const std::string described = inspector->OwnerMemo->Text();
        EXPECT_NE(described.find("Class: describedOwner.DescribedOwner"), std::string::npos) << described;
        EXPECT_NE(described.find("Title: Described owner"), std::string::npos) << described;
        EXPECT_NE(described.find("Process " + std::to_string(owner.Pid()) + ": described_owner"), std::string::npos)
            << setsPid << " " << described;
        struct Expected {
            const char* name;
            const char* size;
            const char* text;
        };
        for (const Expected& e : {Expected{"UTF8_STRING", "10 bytes", "8-bit text"},
                                  Expected{"text/html", "12 bytes", ""}, Expected{"TARGETS", "12 bytes", ""}}) {
            const TListView::Row* row = RowNamed(inspector, e.name);
            ASSERT_NE(row, nullptr) << e.name;
            EXPECT_EQ((*row)[2], e.size) << e.name;
            EXPECT_EQ((*row)[3], e.text) << e.name;
        }
        inspector->Close();
    }
}

TEST_F(InspectorTest, ThePrimarySelectionPutByXclipIsShownBesideTheClipboard)
{
    ASSERT_EQ(std::system("printf abc | xclip -selection primary"), 0);
    OtherProgram owner(TAMSEL_DESCRIBED_OWNER, {"serve", "CLIPBOARD"}, "ready");
    TInspectorForm* inspector = Open();
    ASSERT_EQ(inspector->Selections(),
              (std::vector<Selection>{Selection::Clipboard, Selection::Primary, Selection::Secondary}));
    EXPECT_NE(RowNamed(inspector, "text/html"), nullptr);
    testing::Choose(*inspector->SelectionCombo, 1);
    ASSERT_TRUE(testing::WaitFor([&] { return inspector->Shown() == Selection::Primary; }, 3000));
    const TListView::Row* text = RowNamed(inspector, "UTF8_STRING");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)[2], "3 bytes");
    EXPECT_EQ(RowNamed(inspector, "text/html"), nullptr);
    EXPECT_NE(inspector->OwnerMemo->Text().find("Process "), std::string::npos);
    inspector->Close();
}

#endif

const char* ChangingProgram()
{
#ifdef _WIN32
    return TAMSEL_INSPECTED_OWNER;
#else
    return TAMSEL_DESCRIBED_OWNER;
#endif
}

// Apart enough for each change to be read before the next, also on a busy
// machine: a read of the owner, the list and the text takes some tens of
// milliseconds (under Wine, or with the sanitizers, the first one more).
const char* const kChangePaceMs = "120";

TEST_F(InspectorTest, WatchingLogsEachOfAHundredChangesInOrder)
{
    TInspectorForm* inspector = Open();
    EXPECT_FALSE(inspector->Watching()) << "off by default";
    testing::Toggle(*inspector->WatchCheck);
    ASSERT_TRUE(testing::WaitFor([&] { return inspector->Watching(); }, 3000));
    OtherProgram changer(ChangingProgram(), {"changes", "100", kChangePaceMs});
    ASSERT_TRUE(testing::WaitFor([&] { return inspector->LogLines().size() >= 100; }, 60000))
        << inspector->LogLines().size() << "\n" << inspector->LogMemo->Text();
    testing::Wait(300);
    const auto& lines = inspector->LogLines();
    ASSERT_EQ(lines.size(), 100u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string size = "text " + std::to_string(i + 1) + (i == 0 ? " byte" : " bytes");
        EXPECT_NE(lines[i].find(size), std::string::npos) << i << ": " << lines[i];
        EXPECT_EQ(lines[i].find("changes)"), std::string::npos) << lines[i];
    }
    EXPECT_EQ(inspector->LogMemo->Lines().Count(), 100);
    // Off: no more lines.
    testing::Toggle(*inspector->WatchCheck);
    ASSERT_TRUE(testing::WaitFor([&] { return !inspector->Watching(); }, 3000));
    inspector->Close();
}

// Under Wine, while a program re-takes the clipboard thousands of times a
// second, one read of it waits for the Wine server for seconds: the burst is
// tried on X11.
#ifndef _WIN32

TEST_F(InspectorTest, ABurstOfTenThousandChangesIsCoalescedTheWindowAnswersAndTheLogStaysBounded)
{
    TInspectorForm* inspector = Open();
    testing::Toggle(*inspector->WatchCheck);
    ASSERT_TRUE(testing::WaitFor([&] { return inspector->Watching(); }, 3000));
    OtherProgram burst(ChangingProgram(), {"burst", "10000"});
    // While the changes come (about a second), the loop answers: each round
    // trip through it is short.
    Clock::duration longest{};
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(900)) {
        bool ran = false;
        const Clock::time_point asked = Clock::now();
        testing::Later([&] { ran = true; });
        ASSERT_TRUE(testing::WaitFor([&] { return ran; }, 5000));
        longest = std::max(longest, Clock::now() - asked);
    }
    // Every change is counted, in fewer lines.
    ASSERT_TRUE(testing::WaitFor([&] { return ChangesLogged(inspector) >= 10000; }, 60000))
        << ChangesLogged(inspector);
    EXPECT_EQ(ChangesLogged(inspector), 10000u);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 100);
    EXPECT_LE(inspector->LogLines().size(), TInspectorForm::kLogLines);
    EXPECT_LT(inspector->LogLines().size(), 10000u) << "coalesced";
    inspector->Close();
}

// On a Wayland desktop (run under a compositor with data control, where the
// program takes the Wayland clipboard): the compositor names no holder, and
// each of ten changes by wl-copy is a line of the log, read before the next.
TEST_F(InspectorTest, OnWaylandTheHolderIsNotNamedAndEachChangeByWlCopyIsLogged)
{
    ASSERT_EQ(std::system("printf abc | wl-copy"), 0);
    TInspectorForm* inspector = Open();
    EXPECT_EQ(inspector->OwnerMemo->Text(), "A program holds it; the system does not tell which.\r\n");
    ASSERT_NE(RowNamed(inspector, "text/plain"), nullptr);
    testing::Toggle(*inspector->WatchCheck);
    ASSERT_TRUE(testing::WaitFor([&] { return inspector->Watching(); }, 3000));
    for (std::size_t n = 1; n <= 10; ++n) {
        ASSERT_EQ(std::system(("head -c " + std::to_string(n) + " /dev/zero | tr '\\0' x | wl-copy").c_str()), 0);
        ASSERT_TRUE(testing::WaitFor([&] { return inspector->LogLines().size() >= n; }, 10000))
            << n << "\n" << inspector->LogMemo->Text();
    }
    const auto& lines = inspector->LogLines();
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string size = "text " + std::to_string(i + 1) + (i == 0 ? " byte" : " bytes");
        EXPECT_NE(lines[i].find("owner not told"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(size), std::string::npos) << i << ": " << lines[i];
    }
    inspector->Close();
}

#endif

} // namespace
} // namespace tamsel
