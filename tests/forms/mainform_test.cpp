// The main window and its commands, in process on the offscreen platform with
// the clipboard in memory.

#include "../platform/qt/qt_test_support.h"

#include "forms/tamsel.h"
#include "platform/MemoryClipboardSystem.h"
#include "platform/TClipboard.h"
#include "platform/qt/QtImpl.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

using testing::BoxWatcher;
using Content = std::vector<std::pair<FormatId, Block>>;
using namespace std::string_literals;

constexpr FormatId kBitmap = 2;
constexpr FormatId kUnicode = 13;

class MainFormTest : public testing::QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        auto system = std::make_unique<MemoryClipboardSystem>();
        clipboard_ = system.get();
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::move(system)));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        SetClipboard(std::move(previous_));
        MainForm = nullptr;
        QtTest::TearDown();
    }

    void Start()
    {
        Application->CreateForm(MainForm);
        MainForm->Show();
        Pump();
    }

    // The clipboard as another program leaves it; the rich-text view's paste
    // reads the toolkit's clipboard, which gets the text too.
    void Put(Content content, const std::string& text = {})
    {
        clipboard_->Replace(std::move(content));
        auto* data = new QMimeData;
        if (!text.empty()) {
            data->setText(QString::fromStdString(text));
        }
        QGuiApplication::clipboard()->setMimeData(data);
    }

    static QWidget* W(const TControl* control) { return control->GetImpl().widget; }
    static void Press(TButton* button) { QTest::mouseClick(W(button), Qt::LeftButton); }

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

    MemoryClipboardSystem* clipboard_ = nullptr;
    std::unique_ptr<TClipboard> previous_;
};

TEST_F(MainFormTest, OpensWithAnEmptyFocusedEntryAndTheClipboardShown)
{
    Put({{CF_TEXT, "Hi\0"s}, {kUnicode, "H\0i\0\0\0"s}}, "Hi");
    Start();
    EXPECT_EQ(MainForm->Caption(), "Tamsel =o)");
    EXPECT_EQ(MainForm->BinEdit->Text(), "");
    EXPECT_TRUE(MainForm->BinEdit->Focused());
    EXPECT_EQ(Shown(), (Views{"72 105 \r\n", "1\r\n13\r\n", "Hi"}));
}

TEST_F(MainFormTest, RefreshShowsEachClipboardAsTheViewsMustShowIt)
{
    const struct {
        const char* what;
        Content content;
        std::string bin;
        std::string formats;
    } cases[] = {
        {"no format at all", {}, "\r\n", ""},
        {"text with a line break", {{CF_TEXT, "Hi!\r\n\0"s}}, "72 105 33 13 10 \r\n", "1\r\n"},
        {"a byte above 127", {{CF_TEXT, "\xff\x80\0"s}}, "255 128 \r\n", "1\r\n"},
        {"a zero byte inside", {{CF_TEXT, "A\0B\0"s}}, "65 \r\n", "1\r\n"},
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
        Press(MainForm->BinMemoRefreshBtn);
        EXPECT_EQ(Shown(), once) << c.what << ": a second refresh changed the views";
    }
}

// Each label names the control beside it, as a screen reader announces it.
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
        EXPECT_EQ(static_cast<QLabel*>(W(label))->buddy(), W(control)) << label->Caption();
        EXPECT_EQ(W(control)->accessibleName().toStdString(), label->Caption());
    }
}

TEST_F(MainFormTest, RefreshReplacesWhatTheUserTypedIntoTheRichTextView)
{
    Put({{CF_TEXT, "x\0"s}}, "x");
    Start();
    QTest::keyClicks(W(MainForm->RichEdit), QStringLiteral("typed"));
    Press(MainForm->BinMemoRefreshBtn);
    EXPECT_EQ(MainForm->RichEdit->Text(), "x");
}

TEST_F(MainFormTest, AFailingRefreshStopsAtItsStepAndKeepsWhatCameBefore)
{
    Put({{CF_TEXT, "Hi\0"s}}, "Hi");
    Start();
    const Views before = Shown();
    clipboard_->HoldOpen();
    BoxWatcher watcher;
    Press(MainForm->BinMemoRefreshBtn);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_EQ(MainForm->BinMemo->Text(), "");
    EXPECT_EQ(MainForm->FormatsMemo->Text(), before.formats);
    EXPECT_EQ(MainForm->RichEdit->Text(), before.rich);

    clipboard_->Release();
    Press(MainForm->BinMemoRefreshBtn);
    EXPECT_EQ(Shown(), before);
}

TEST_F(MainFormTest, AClipboardHeldAtStartIsReportedBeforeTheWindowOpens)
{
    Put({{CF_TEXT, "Hi\0"s}}, "Hi");
    clipboard_->HoldOpen();
    bool windowShownDuringBox = true;
    BoxWatcher watcher([&] { windowShownDuringBox = MainForm->Visible(); });
    Application->CreateForm(MainForm);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_FALSE(windowShownDuringBox);
    EXPECT_EQ(MainForm->BinMemo->Text(), "");
    EXPECT_EQ(MainForm->FormatsMemo->Text(), "");

    clipboard_->Release();
    MainForm->Show();
    MainForm->BinEdit->SetText("49");
    Press(MainForm->StClpBrdBtn);
    EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, "1\0"s}}));
}

TEST_F(MainFormTest, SetPutsTheNamedBytesAsTextAndShowsThem)
{
    const struct {
        std::string entry;
        Block block;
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
    Put({{kBitmap, "bits"}, {kUnicode, "\0\0"s}});
    Start();
    for (const auto& c : cases) {
        MainForm->BinEdit->SetText(c.entry);
        for (int press = 0; press < 2; ++press) {
            Press(MainForm->StClpBrdBtn);
            EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, c.block}})) << c.entry;
            EXPECT_EQ(MainForm->BinMemo->Text(), c.bin) << c.entry;
            EXPECT_EQ(MainForm->FormatsMemo->Text(), "1\r\n") << c.entry;
            EXPECT_EQ(MainForm->BinEdit->Text(), c.entry);
        }
    }
}

TEST_F(MainFormTest, SetOnAHeldClipboardChangesNothing)
{
    Put({{CF_TEXT, "Hi\0"s}}, "Hi");
    Start();
    const Views before = Shown();
    MainForm->BinEdit->SetText("49");
    clipboard_->HoldOpen();
    BoxWatcher watcher;
    Press(MainForm->StClpBrdBtn);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, "Hi\0"s}}));
    EXPECT_EQ(Shown(), before);
}

TEST_F(MainFormTest, ClearEmptiesTheEntryOnly)
{
    Put({{CF_TEXT, "Hi\0"s}}, "Hi");
    Start();
    const Views before = Shown();
    for (const char* entry : {"72*105", ""}) {
        MainForm->BinEdit->SetText(entry);
        Press(MainForm->ClrBinEditBtn);
        EXPECT_EQ(MainForm->BinEdit->Text(), "");
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, "Hi\0"s}}));
    }
}

TEST_F(MainFormTest, EnterInTheEntryDoesNotSetButEnterAndSpaceOnAButtonPressIt)
{
    Start();
    QTest::keyClicks(W(MainForm->BinEdit), QStringLiteral("49"));
    QTest::keyClick(W(MainForm->BinEdit), Qt::Key_Return);
    EXPECT_TRUE(clipboard_->Content().empty());

    // Tab order: BinEdit, BinMemo, then Set!.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(MainForm->StClpBrdBtn->Focused());
    QTest::keyClick(W(MainForm->StClpBrdBtn), Qt::Key_Space);
    EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, "1\0"s}}));

    clipboard_->Replace({});
    QTest::keyClick(W(MainForm->StClpBrdBtn), Qt::Key_Return);
    QTest::qWait(300); // Enter animates the press
    EXPECT_EQ(clipboard_->Content(), (Content{{CF_TEXT, "1\0"s}}));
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
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(MainForm->ActiveControl(), order.front()) << "after the last";

    const QWidget* window = MainForm->GetImpl().widget;
    if (std::abs(window->screen()->logicalDotsPerInchY() - 96) < 0.5) {
        EXPECT_EQ(window->size(), QSize(444, 308));
    } else {
        EXPECT_GT(window->width(), 444) << "not scaled to the screen's density";
    }
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const int touching = static_cast<int>(std::ceil(window->width() / 444.0)); // one layout row
    const std::vector<TControl*>& controls = MainForm->Controls();
    for (const TControl* control : controls) {
        const QWidget* w = W(control);
        EXPECT_TRUE(window->rect().contains(w->geometry())) << control->Name();
        for (const TControl* other : controls) {
            // As laid out, the captions' top row touches the Set! button's
            // bottom row; captions draw no background.
            const QRect both = w->geometry() & W(other)->geometry();
            const bool label = qobject_cast<const QLabel*>(w) || qobject_cast<const QLabel*>(W(other));
            EXPECT_TRUE(other == control || both.isEmpty() || (label && both.height() <= touching))
                << control->Name() << " overlaps " << other->Name();
        }
        QString caption;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            caption = label->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            caption = button->text();
        }
        EXPECT_LE(w->fontMetrics().horizontalAdvance(caption), w->width()) << control->Name();
        EXPECT_LE(w->fontMetrics().height(), w->height()) << control->Name();
    }
}

} // namespace
} // namespace tamsel
