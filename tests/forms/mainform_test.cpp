// The main window and its commands, in process with the clipboard in
// memory, driven through the neutral API and the platform's test driver.

#include "tests/support/UiDriver.h"

#include "forms/tamsel.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

using testing::BoxWatcher;
using testing::Key;
using Content = std::vector<std::pair<FormatId, std::string>>;
using namespace std::string_literals;

// Drives the main window by clicks and key presses while a clipboard in memory stands in for the
// one installed, then compares the views' texts and what the clipboard was left holding. SetUp
// installs that clipboard before there is a window, because creating the form already reads it:
// what the opening views must show has to be put there first. Failures are made by holding the
// clipboard open, and a BoxWatcher set up before the press collects the messages that follow.
// TearDown puts the former clipboard back.
constexpr FormatId kBitmap = 2;
constexpr FormatId kUnicode = 13;

class MainFormTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto system = std::make_unique<MemoryClipboardSystem>();
        // The address is taken before the move, since ownership then passes to the TClipboard. It
        // stays good only while that TClipboard is installed.
        clipboard_ = system.get();
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::move(system)));
    }
    void TearDown() override
    {
        // clipboard_ must not be used after this line: the clipboard that owned it is no longer
        // the installed one.
        SetClipboard(std::move(previous_));
        MainForm = nullptr;
        AppTest::TearDown();
    }

    void Start()
    {
        Application->CreateForm(MainForm);
        MainForm->Show();
        testing::Pump();
    }

    // The clipboard as another program leaves it.
    void Put(Content content) { clipboard_->Replace(std::move(content)); }

    static void Press(TButton* button) { testing::Click(*button); }

    // The texts of the three views at one moment, so that a test can compare before and after with
    // a single ==.
    struct Views {
        std::string bin;
        std::string formats;
        std::string rich;
        bool operator==(const Views&) const = default;
    };
    static Views Shown()
    {
        return {MainForm->BinMemo->Text(), MainForm->FormatsMemo->Text(), MainForm->RichEdit->Text()};
    }

    // Not owned: it points into the TClipboard that SetUp installed, and gives tests the raw
    // content, the call counts and the failures.
    MemoryClipboardSystem* clipboard_ = nullptr;
    std::unique_ptr<TClipboard> previous_;
};

TEST_F(MainFormTest, OpensWithAnEmptyFocusedEntryAndTheClipboardShown)
{
    // The s suffix keeps the zeros inside a literal, which a plain C string would end at. The
    // text's bytes before its zero, 72 and 105, are what the byte view must show, with a space
    // after each.
    Put({{kTextFormat, "Hi\0"s}, {kUnicode, "H\0i\0\0\0"s}});
    Start();
    EXPECT_EQ(MainForm->Caption(), "Tamsel =o)");
    EXPECT_EQ(MainForm->BinEdit->Text(), "");
    EXPECT_TRUE(MainForm->BinEdit->Focused());
    EXPECT_EQ(Shown(), (Views{"72 105 \r\n", "1\r\n13\r\n", "Hi"}));
}

TEST_F(MainFormTest, RefreshShowsEachClipboardAsTheViewsMustShowIt)
{
    // Bytes are shown as unsigned numbers up to the first zero, so \xff gives 255 and "A\0B\0"
    // only 65. Without text the byte view still holds one line break, while the list of formats is
    // quite empty for an empty clipboard.
    const struct {
        const char* what;
        Content content;
        std::string bin;
        std::string formats;
    } cases[] = {
        {"no format at all", {}, "\r\n", ""},
        {"text with a line break", {{kTextFormat, "Hi!\r\n\0"s}}, "72 105 33 13 10 \r\n", "1\r\n"},
        {"a byte above 127", {{kTextFormat, "\xff\x80\0"s}}, "255 128 \r\n", "1\r\n"},
        {"a zero byte inside", {{kTextFormat, "A\0B\0"s}}, "65 \r\n", "1\r\n"},
        {"no text, other formats", {{kBitmap, "bits"}, {kUnicode, "\0\0"s}}, "\r\n", "2\r\n13\r\n"},
    };
    Start();
    for (const auto& c : cases) {
        Put(c.content);
        Press(MainForm->BinMemoRefreshBtn);
        const Views once = Shown();
        EXPECT_EQ(once.bin, c.bin) << c.what;
        EXPECT_EQ(once.formats, c.formats) << c.what;
        EXPECT_EQ(MainForm->FormatsMemo->Lines().Count(), static_cast<int>(c.content.size())) << c.what;
        // Pressed again on the same content, to catch a view that adds to its old text in place of
        // replacing it.
        Press(MainForm->BinMemoRefreshBtn);
        EXPECT_EQ(Shown(), once) << c.what << ": a second refresh changed the views";
    }
}

TEST_F(MainFormTest, ManyFormatsAreListedFromOneOpenInTheirOrder)
{
    Content content;
    std::string expected;
    for (FormatId format = 50000; format < 51000; ++format) {
        content.push_back({format, "x"});
        expected += std::to_string(format) + "\r\n";
    }
    Start();
    // The thousand formats go last, because the checks after the loop read what this round left in
    // the view. Both rounds have the same limit, so a cost that grows with the list would fail the
    // second.
    for (const Content& c : {Content{{kTextFormat, "A\0"s}}, content}) {
        Put(c);
        // Counted after Put, so that the difference holds the opens of this one press.
        const int opens = clipboard_->CallCounts().open;
        Press(MainForm->BinMemoRefreshBtn);
        // The text, the formats, the rich-text view's read: the same few opens
        // whatever the number of formats.
        EXPECT_LE(clipboard_->CallCounts().open - opens, 4);
    }
    EXPECT_EQ(MainForm->FormatsMemo->Text(), expected);
    EXPECT_EQ(MainForm->FormatsMemo->Lines().Count(), 1000);
}

// Each label names the control beside it (the screen reader's side is
// checked through the accessibility bus, in tests/a11y).
TEST_F(MainFormTest, LabelsNameTheControlsBesideThem)
{
    Start();
    const std::pair<TLabel*, TControl*> named[] = {
        {MainForm->Label1, MainForm->BinEdit},
        {MainForm->Label2, MainForm->BinMemo},
        {MainForm->Label3, MainForm->FormatsMemo},
        {MainForm->Label4, MainForm->RichEdit},
    };
    for (const auto& [label, control] : named) {
        EXPECT_EQ(label->FocusControl(), control) << label->Caption();
    }
}

TEST_F(MainFormTest, RefreshReplacesWhatTheUserTypedIntoTheRichTextView)
{
    Put({{kTextFormat, "x\0"s}});
    Start();
    testing::Type(*MainForm->RichEdit, "typed");
    Press(MainForm->BinMemoRefreshBtn);
    EXPECT_EQ(MainForm->RichEdit->Text(), "x");
}

TEST_F(MainFormTest, AFailingRefreshStopsAtItsStepAndKeepsWhatCameBefore)
{
    Put({{kTextFormat, "Hi\0"s}});
    Start();
    const Views before = Shown();
    clipboard_->HoldOpen();
    BoxWatcher watcher;
    Press(MainForm->BinMemoRefreshBtn);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    // The byte view is emptied before the clipboard is opened, so it loses its text although
    // nothing could be read. The formats and the rich text come later and keep theirs, and the
    // single box shows that the later steps were not tried.
    EXPECT_EQ(MainForm->BinMemo->Text(), "");
    EXPECT_EQ(MainForm->FormatsMemo->Text(), before.formats);
    EXPECT_EQ(MainForm->RichEdit->Text(), before.rich);

    clipboard_->Release();
    Press(MainForm->BinMemoRefreshBtn);
    EXPECT_EQ(Shown(), before);
}

TEST_F(MainFormTest, AClipboardHeldAtStartIsReportedBeforeTheWindowOpens)
{
    Put({{kTextFormat, "Hi\0"s}});
    clipboard_->HoldOpen();
    // Starts as true, so that the check for false also fails if the box never ran the callback.
    bool windowShownDuringBox = true;
    // The callback follows MainForm, so CreateForm must have set that pointer before the box comes
    // up.
    BoxWatcher watcher([&] { windowShownDuringBox = MainForm->Visible(); });
    // Start() is not used here: the box has to come from creating the form, before Show is called.
    Application->CreateForm(MainForm);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_FALSE(windowShownDuringBox);
    EXPECT_EQ(MainForm->BinMemo->Text(), "");
    EXPECT_EQ(MainForm->FormatsMemo->Text(), "");

    clipboard_->Release();
    MainForm->Show();
    // A failed start must leave a window that works: 49 is the code of the character 1, which Set!
    // then stores with its closing zero.
    MainForm->BinEdit->SetText("49");
    Press(MainForm->StClpBrdBtn);
    EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, "1\0"s}}));
}

TEST_F(MainFormTest, SetPutsTheNamedBytesAsTextAndShowsThem)
{
    // Anything but digits separates the numbers, and a zero byte closes the block. "65 0 66" is
    // stored whole as A, 0, B, though the view stops at the zero and shows 65. For 1000 the byte
    // is 100 (0x64), not the remainder 232, and the last digit adds no byte of its own.
    const struct {
        std::string entry;
        std::string block;
        std::string bin;
    } cases[] = {
        {"", "\0"s, "\r\n"},
        {"no digits", "\0"s, "\r\n"},
        {"72*105*33", "Hi!\0"s, "72 105 33 \r\n"},
        {"13 10", "\r\n\0"s, "13 10 \r\n"},
        {"65 0 66", "A\0B\0"s, "65 \r\n"},
        {"0", "\0\0"s, "\r\n"},
        {"255*1000", "\xff\x64\0"s, "255 100 \r\n"},
    };
    // Other formats are there at first, so that the check for text alone shows that Set! empties
    // the clipboard before it puts its own.
    Put({{kBitmap, "bits"}, {kUnicode, "\0\0"s}});
    Start();
    for (const auto& c : cases) {
        MainForm->BinEdit->SetText(c.entry);
        // The second press finds the first one's result on the clipboard and must end in the same
        // state, with the entry untouched.
        for (int press = 0; press < 2; ++press) {
            Press(MainForm->StClpBrdBtn);
            EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, c.block}})) << c.entry;
            EXPECT_EQ(MainForm->BinMemo->Text(), c.bin) << c.entry;
            EXPECT_EQ(MainForm->FormatsMemo->Text(), "1\r\n") << c.entry;
            EXPECT_EQ(MainForm->BinEdit->Text(), c.entry);
        }
    }
}

TEST_F(MainFormTest, SetOnAHeldClipboardChangesNothing)
{
    Put({{kTextFormat, "Hi\0"s}});
    Start();
    const Views before = Shown();
    MainForm->BinEdit->SetText("49");
    clipboard_->HoldOpen();
    BoxWatcher watcher;
    Press(MainForm->StClpBrdBtn);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, "Hi\0"s}}));
    // Unlike a failed refresh, a failed Set! does not even empty the byte view.
    EXPECT_EQ(Shown(), before);
}

TEST_F(MainFormTest, ThePointerIsBusyWhileTheClipboardIsMovedButNotWhileABoxWaits)
{
    Start();
    ASSERT_FALSE(testing::PointerBusy());
    std::vector<bool> busyWhileRead;
    // The hook runs inside the clipboard's reads, the one moment at which the busy pointer can be
    // seen from in here. Set! reads too, because it shows the new content afterwards.
    clipboard_->WhenRead([&] { busyWhileRead.push_back(testing::PointerBusy()); });
    MainForm->BinEdit->SetText("72");
    Press(MainForm->StClpBrdBtn);
    // Without this the next check would pass for no reads at all, as two empty vectors are equal.
    ASSERT_FALSE(busyWhileRead.empty());
    EXPECT_EQ(busyWhileRead, std::vector<bool>(busyWhileRead.size(), true));
    EXPECT_FALSE(testing::PointerBusy()) << "after Set!";

    // True at first, so a callback that never ran would fail the check below.
    bool busyDuringBox = true;
    BoxWatcher watcher([&] { busyDuringBox = testing::PointerBusy(); });
    clipboard_->HoldOpen();
    Press(MainForm->BinMemoRefreshBtn);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_FALSE(busyDuringBox);
    EXPECT_FALSE(testing::PointerBusy()) << "after the failed refresh";
    // The hook holds a reference to the local vector, so it is taken out before that vector goes.
    clipboard_->WhenRead({});
}

TEST_F(MainFormTest, ClearEmptiesTheEntryOnly)
{
    Put({{kTextFormat, "Hi\0"s}});
    Start();
    const Views before = Shown();
    // The second round clears an entry that is empty already, which must do no harm.
    for (const char* entry : {"72*105", ""}) {
        MainForm->BinEdit->SetText(entry);
        Press(MainForm->ClrBinEditBtn);
        EXPECT_EQ(MainForm->BinEdit->Text(), "");
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, "Hi\0"s}}));
    }
}

TEST_F(MainFormTest, EnterInTheEntryDoesNotSetButEnterAndSpaceOnAButtonPressIt)
{
    Start();
    testing::Type(*MainForm->BinEdit, "49");
    testing::Press(Key::Return);
    // Nothing was put on the clipboard in this test, so any content here would come from Enter in
    // the entry.
    EXPECT_TRUE(clipboard_->Content().empty());

    // Tab order: BinEdit, BinMemo, then Set!.
    testing::Press(Key::Tab);
    testing::Press(Key::Tab);
    ASSERT_TRUE(MainForm->StClpBrdBtn->Focused());
    testing::Press(Key::Space);
    testing::Pump();
    EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, "1\0"s}}));

    // Emptied again, or the content left by Space would pass for the work of Enter.
    clipboard_->Replace({});
    testing::Press(Key::Return);
    testing::Wait(300); // Enter animates the press
    EXPECT_EQ(clipboard_->Content(), (Content{{kTextFormat, "1\0"s}}));
}

TEST_F(MainFormTest, ControlsFollowTheTabOrderAndNeitherOverlapNorCutTheirCaptions)
{
    Start();
    const std::vector<TControl*> order = {MainForm->BinEdit,           MainForm->BinMemo,
                                          MainForm->StClpBrdBtn,       MainForm->ClrBinEditBtn,
                                          MainForm->BinMemoRefreshBtn, MainForm->FormatsMemo,
                                          MainForm->RichEdit,          MainForm->AboutBtn};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(MainForm->ActiveControl(), order[i]) << "step " << i;
        testing::Press(Key::Tab);
    }
    // Eight controls and eight tabs: the focus has come round to the first.
    EXPECT_EQ(MainForm->ActiveControl(), order.front()) << "after the last";

    const TSize window = testing::ClientSize(*MainForm);
    if (std::abs(Application->GetToolkit().ScreenDpi() - 96) < 0.5) {
        EXPECT_EQ(window.width, 444);
        EXPECT_EQ(window.height, 308);
    } else {
        // Scaled by the font's text height against 13, which follows the
        // density to within the steps of the face's sizes.
        const double ratio = Application->GetToolkit().ScreenDpi() / 96;
        // At 120 dpi, for example, the ratio is 1.25 and the width should be 555, give or take
        // about 28.
        EXPECT_NEAR(window.width, 444 * ratio, 444 * ratio * 0.05) << "not scaled to the screen's density";
        EXPECT_NEAR(window.height, 308 * ratio, 308 * ratio * 0.05) << "not scaled to the screen's density";
    }
    EXPECT_TRUE(testing::FixedSize(*MainForm));
    // One row of the design grows with the window: 1 pixel at a width of 444, and 2 at 555, where
    // 1.25 is rounded up.
    const int touching = static_cast<int>(std::ceil(window.width / 444.0)); // one layout row
    const auto inside = [](const TRect& outer, const TRect& r) {
        return r.left >= outer.left && r.top >= outer.top && r.left + r.width <= outer.left + outer.width &&
               r.top + r.height <= outer.top + outer.height;
    };
    // The width and height two rectangles share. Either would be negative for rectangles that lie
    // apart, so it is held at zero: spans 0 to 10 and 8 to 20 share 2, while 0 to 10 and 10 to 20
    // share 0.
    const auto overlap = [](const TRect& a, const TRect& b) {
        const int w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
        const int h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
        return TSize{std::max(0, w), std::max(0, h)};
    };
    const std::vector<TControl*>& controls = MainForm->Controls();
    for (const TControl* control : controls) {
        const TRect r = testing::Bounds(*control);
        EXPECT_TRUE(inside(TRect{0, 0, window.width, window.height}, r)) << control->Name();
        for (const TControl* other : controls) {
            // As laid out, the captions' top row touches the Set! button's
            // bottom row; captions draw no background.
            const TSize both = overlap(r, testing::Bounds(*other));
            // A label on either side is enough, as the loops meet each pair in both orders.
            const bool label = testing::IsLabel(*control) || testing::IsLabel(*other);
            EXPECT_TRUE(other == control || both.Empty() || (label && both.height <= touching))
                << control->Name() << " overlaps " << other->Name();
        }
        EXPECT_TRUE(testing::CaptionFits(*control)) << control->Name();
    }
}

} // namespace
} // namespace tamsel
