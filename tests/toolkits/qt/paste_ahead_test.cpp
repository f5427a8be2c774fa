// The rich-text view begins its paste while a big text arrives: what it
// shows when the refresh ends is what the paste shows without that, and a
// refresh that fails on the way leaves it as it was. The real main window on
// a real X11 display and clipboard, with owners that send in pieces.

#include "clipboard/SystemClipboard.h"
#include "bytecodes/bytecodes.h"
#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "clipboard/Exception.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/QtPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>

// The owner's options, as a failure names them.
void PrintTo(const QStringList& options, std::ostream* out)
{
    *out << options.join(QLatin1Char(' ')).toStdString();
}

namespace tamsel {
namespace {

// Characters of many scripts, line breaks of every kind, long and short
// lines: what random bytes read as UTF-8 bring, and more of it per byte.
std::string MixedText(std::size_t size)
{
    static const char* const pieces[] = {"abc ", "\xd0\x96\xd0\xb8", "\xd7\x90\xd7\x91", "\xd8\xb9\xd8\xb1",
                                         "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\r\n", "\n", "\r", "\xff", "\t", "x"};
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    while (text.size() < size)
        text += pieces[pick(rng)];
    return text;
}

xcb_window_t Owner()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const xcb_window_t window = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(c);
    return window;
}

class PasteAheadTest : public ::testing::Test {
protected:
    // The scripted owner with `args`, once it owns the clipboard.
    void StartOwner(const QStringList& args)
    {
        const xcb_window_t before = Owner();
        owner_ = std::make_unique<QProcess>();
        owner_->start(TAMSEL_SCRIPTED_OWNER, args);
        ASSERT_TRUE(owner_->waitForStarted());
        QElapsedTimer timer;
        timer.start();
        while (Owner() == before || Owner() == XCB_NONE) {
            ASSERT_LT(timer.elapsed(), 10000) << "no new owner";
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }
    void TearDown() override
    {
        if (owner_) {
            owner_->kill();
            owner_->waitForFinished();
        }
    }

    static QTextEdit* RichEdit() { return static_cast<QTextEdit*>(qt::WidgetOf(*MainForm->RichEdit)); }

    std::unique_ptr<QProcess> owner_;
};

// Big enough to come in pieces, with more in its first piece than the
// view holds; from an owner that keeps up (the paste is begun, then done at
// the end) and from one slow enough for the paste to go in while it sends.
class PasteAheadOwners : public PasteAheadTest, public ::testing::WithParamInterface<QStringList> {};

INSTANTIATE_TEST_SUITE_P(Owners, PasteAheadOwners,
                         ::testing::Values(QStringList{}, QStringList{"--piece-delay", "20"}),
                         [](const auto& test) { return test.param.isEmpty() ? "KeepsUp" : "SendsSlowly"; });

TEST_P(PasteAheadOwners, ThePasteBegunWhileTheTextArrivesShowsWhatThePasteShows)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const std::string text = MixedText(std::size_t{3} << 20);
    file.write(text.data(), static_cast<qsizetype>(text.size()));
    file.flush();
    StartOwner(QStringList{"--text", file.fileName(), "--incr", "300000"} + GetParam());

    const QTextDocument* shown = RichEdit()->document();
    MainForm->BinMemoRefreshBtn->Pressed();
    EXPECT_NE(RichEdit()->document(), shown) << "the paste was not begun ahead";
    const QString ahead = RichEdit()->toHtml();
    const std::string aheadText = MainForm->RichEdit->Text();
    EXPECT_GT(aheadText.size(), 60000u);
    EXPECT_TRUE(MainForm->BinMemo->Text() == BinToCodes(text) + "\r\n");

    // The same clipboard pasted the ordinary way, into the emptied view.
    MainForm->RichEdit->Lines().Clear();
    MainForm->RichEdit->PasteFromClipboard();
    EXPECT_EQ(MainForm->RichEdit->Text(), aheadText);
    EXPECT_TRUE(RichEdit()->toHtml() == ahead);
}

TEST_F(PasteAheadTest, ARefreshThatFailsOnTheWayLeavesTheViewAsItWas)
{
    MainForm->RichEdit->Lines().Clear();
    MainForm->RichEdit->Lines().Add("before");
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const std::string text = MixedText(std::size_t{2} << 20);
    file.write(text.data(), static_cast<qsizetype>(text.size()));
    file.flush();
    // Dies once it has put its fourth piece, well into the text.
    StartOwner({"--text", file.fileName(), "--incr", "300000", "--die-after", "4"});
    try {
        RefreshClpBrdView();
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    EXPECT_EQ(MainForm->RichEdit->Text(), "before\n");
    EXPECT_EQ(MainForm->BinMemo->Text(), "");
    // And the next refresh is an ordinary one.
    MainForm->RichEdit->Lines().Add("more");
    EXPECT_EQ(MainForm->RichEdit->Lines().Count(), 2);
}

} // namespace
} // namespace tamsel

int main(int argc, char** argv)
{
    tamsel::RunClipboardKeeperIfAsked();
    tamsel::TApplication application(argc, argv);
    tamsel::Application->CreateForm(tamsel::MainForm);
    tamsel::Application->CreateForm(tamsel::AboutDlg);
    tamsel::MainForm->Show();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
