// The platform layer on Qt, in process on the offscreen platform.

#include "tests/support/UiDriver.h"

#include "clipboard/Exception.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "framework/TBevel.h"
#include "framework/TButton.h"
#include "clipboard/TClipboard.h"
#include "framework/TEdit.h"
#include "framework/TLabel.h"
#include "framework/TMemo.h"
#include "framework/TRichEdit.h"
#include "toolkits/qt/QtPeers.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gmock/gmock.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <set>

namespace tamsel {
namespace {

using testing::AppTest;
using testing::BoxWatcher;
using testing::Pump;
using qt::ToQFont;
using qt::WidgetOf;

// The cases fix the rule by the last byte alone. A full stop is added when that byte is greater
// than '.' (0x2E), so '/' (0x2F) and '7' (0x37) get one, while '-' (0x2D), ')' (0x29), '!' (0x21)
// and a space (0x20) do not. The byte must be compared as unsigned: with a signed char, 0x80 and
// 0xFF would be negative and the last three cases would fail. An empty message stays empty.
TEST(ExceptionMessageText, AddsAFullStopAfterCharactersAboveTheFullStop)
{
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Cannot open clipboard", "Cannot open clipboard."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(oops)", "(oops)"},
        {"space ", "space "},
        {"minus-", "minus-"},
        {"slash/", "slash/."},
        {"digit 7", "digit 7."},
        {"\x80", "\x80."},
        {"\xff", "\xff."},
        {"\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0", "\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExceptionMessageText(c.message), c.shown) << c.message;
    }
}

using ApplicationTest = AppTest;

// Only dots after the last separator count, so the one in the folder "My.Apps" cuts nothing, and a
// name that begins with a dot gives an empty title. The first character keeps its case instead of
// being raised: "aB.C.d" is cut to "aB" and becomes "ab".
TEST_F(ApplicationTest, TitleIsTheNameWithoutFolderCutAtTheFirstDotWithTheRestInLowerCase)
{
    const struct {
        std::string path;
        std::string title;
    } cases[] = {
        {"/usr/bin/tamselproj", "tamselproj"},
        {"/opt/My.Apps/TamselProj.exe", "Tamselproj"},
        {"TAMSEL", "Tamsel"},
        {"/x/aB.C.d", "ab"},
        {"/x/.hidden", ""},
        {"/x/", ""},
        {"/x/\xc3\x9c\xc3\x84\xc3\x96", "\xc3\x9c\xc3\xa4\xc3\xb6"}, // ÜÄÖ -> Üäö
        {"/x/A\xff" "B", "A\xff" "b"},                                // not a character: kept
    };
    // The separators and the lowering of case come from the toolkit, so the expected titles depend
    // on both. Lowering must work on UTF-8 characters, not on bytes, for the accented case to
    // pass, and a byte that is not valid UTF-8 must come through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationTitle(c.path, Application->GetToolkit().PathSeparators(),
                                   [](std::string_view name) { return Application->GetToolkit().LowerCase(name); }),
                  c.title)
            << c.path;
    }
}

// A form that records what it saw of its own creation.
struct ProbeForm : TForm {
    // Static, because the constructor has to look at the very variable that was handed to
    // CreateForm, and it has no other way to reach it.
    static inline ProbeForm* reference = nullptr;
    static inline bool referenceWasSet = false;
    bool constructed = false;
    bool createdAfterConstruction = false;

    ProbeForm()
    {
        // True only if CreateForm stored the pointer before running the constructor. A plain
        // `reference = new ProbeForm` would assign afterwards and leave this false.
        referenceWasSet = reference == this;
        OnCreate = [this](TObject*) {
            createdAfterConstruction = constructed;
            throw ClipboardError("Cannot open clipboard");
        };
        // Has to stay the last statement: OnCreate copies this flag, so a handler called from
        // inside the constructor would record false.
        constructed = true;
    }
};

// The creation handler throws, yet the form survives: CreateForm returns normally, the failure has
// become one message box with the full stop added, and the reference still points to the form.
TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndPresentsTheCreationHandlersFailure)
{
    // The callback expects no main form yet, while the check after CreateForm finds it set. So the
    // main form is assigned only after the creation handler's failure has been presented.
    BoxWatcher watcher([] { EXPECT_EQ(Application->MainForm(), nullptr); });
    // The static outlives a single run of the test, so it is cleared in case the test is repeated
    // in one process.
    ProbeForm::reference = nullptr;
    Application->CreateForm(ProbeForm::reference);

    ASSERT_NE(ProbeForm::reference, nullptr);
    EXPECT_TRUE(ProbeForm::referenceWasSet);
    EXPECT_TRUE(ProbeForm::reference->createdAfterConstruction);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Cannot open clipboard.");
    EXPECT_EQ(Application->MainForm(), ProbeForm::reference);

    // A form created later gets its own reference but does not displace the first one as main
    // form.
    TForm* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), ProbeForm::reference);
}

// Protect swallows what its function throws, shows it and returns, which is why `after` is
// reached. The two calls give two boxes in the order of the throws.
TEST_F(ApplicationTest, DefaultPresentationIsAProgramModalStopBoxAndTheCallerGoesOn)
{
    BoxWatcher watcher;
    bool after = false;
    Application->Protect([] { throw ClipboardError("Cannot open clipboard"); });
    // An int is not derived from std::exception, so there is no message to take from it. The box
    // must still carry some text, and its wording is left open here.
    Application->Protect([] { throw 42; });
    after = true;

    EXPECT_TRUE(after);
    ASSERT_EQ(watcher.Boxes().size(), 2u);
    const testing::ShownBox& box = watcher.Boxes()[0];
    EXPECT_EQ(box.text, "Cannot open clipboard.");
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_FALSE(box.caption.empty());
    EXPECT_TRUE(box.stopIcon);
    EXPECT_TRUE(box.okOnly);
    EXPECT_TRUE(box.programModal);
    EXPECT_FALSE(watcher.Boxes()[1].text.empty());
}

TEST_F(ApplicationTest, CarriesTheIconAndVersionResources)
{
    EXPECT_EQ(Application->Version(), "1.0.0.0");
    // The windows' icon is MAINICON: 32 x 32, at most 16 colours.
    ASSERT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Fully transparent pixels are left out, as their colour is never seen. A QRgb includes alpha,
    // so the same colour at two opacities would count as two of the 16.
    std::set<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) != 0) {
                colours.insert(icon.pixel(x, y));
            }
        }
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// A dialog of the kind the About box is.
struct Dialog : TForm {
    // The member initialisers run in declaration order before the constructor body, so every
    // control exists by the time the body sets it up. Each is created with the form as its owner,
    // and nothing here deletes them.
    TButton* OKBtn = new TButton(this);
    TEdit* Edit = new TEdit(this);
    TMemo* Memo = new TMemo(this);
    TLabel* Label = new TLabel(this);
    TBevel* Bevel = new TBevel(this);

    Dialog()
    {
        SetBorderStyle(TBorderStyle::Dialog);
        SetPosition(TPosition::ScreenCenter);
        SetClientSize(439, 214);
        OKBtn->SetBounds(7, 172, 426, 21);
        // The tab order differs from the creation order on purpose of the focus tests: button 0,
        // memo 1, edit 2, although the edit is created before the memo.
        OKBtn->SetTabOrder(0);
        OKBtn->SetModalResult(TModalResult::Ok);
        OKBtn->SetDefault(true);
        Edit->SetBounds(16, 16, 200, 21);
        Edit->SetTabOrder(2);
        Memo->SetBounds(16, 40, 409, 100);
        Memo->SetTabOrder(1);
        Label->SetBounds(8, 200, 186, 13);
        // The caption has to need more than the 186 pixels given above, or the test of auto-sized
        // labels would pass without the label ever growing.
        Label->SetCaption("A caption wider than its layout box, by far");
        Bevel->SetBounds(8, 8, 425, 161);
        Bevel->SetShape(TBevelShape::Frame);
    }
};

// Creates a plain form first, which thereby becomes the main form, and then the dialog the tests
// show modally. Both are made through Application, and the fixture keeps bare pointers that it
// does not delete.
class FormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Application->CreateForm(main_);
        Application->CreateForm(dialog_);
        main_->Show();
    }

    // Runs `step` while the dialog is shown modally; returns its result.
    TModalResult WhileShown(std::function<void()> step)
    {
        // The timer is set before ShowModal because that call blocks until the dialog closes; the
        // timer then fires inside the modal loop. `step` therefore has to end the dialog by some
        // route, or the call never returns. Steps may capture the test's locals by reference,
        // since they run before WhileShown returns.
        QTimer::singleShot(0, [step] {
            Pump();
            step();
        });
        return dialog_->ShowModal();
    }

    static QWidget* W(const TControl* c) { return WidgetOf(*c); }

    TForm* main_ = nullptr;
    Dialog* dialog_ = nullptr;
};

// A click on the button ends the modal loop with that button's ModalResult, and closing the window
// ends it with Cancel. Either way the dialog is only hidden, so the same object can be shown a
// second time.
TEST_F(FormTest, ModalResultsComeFromTheButtonAndTheCloseBoxAndTheFormStays)
{
    EXPECT_EQ(WhileShown([this] { QTest::mouseClick(W(dialog_->OKBtn), Qt::LeftButton); }),
              TModalResult::Ok);
    EXPECT_FALSE(dialog_->Visible());
    EXPECT_EQ(WhileShown([this] { WidgetOf(*dialog_)->close(); }), TModalResult::Cancel);
    EXPECT_FALSE(dialog_->Visible());
    EXPECT_TRUE(main_->Visible());
}

// The keys are sent in an order that lets one showing test three things. Escape must leave the
// dialog open, Enter in the memo must go into its text, and only Enter in the edit reaches the
// default button and ends the showing with Ok.
TEST_F(FormTest, EnterPressesTheDefaultButtonUnlessTheControlTakesItAndEscDoesNothing)
{
    bool stillShownAfterEscAndEnterInMemo = false;
    const TModalResult result = WhileShown([&] {
        QWidget* window = WidgetOf(*dialog_);
        QTest::keyClick(window, Qt::Key_Escape);
        W(dialog_->Memo)->setFocus();
        QTest::keyClick(W(dialog_->Memo), Qt::Key_Return);
        // Has to be read here, inside the modal loop: once ShowModal has returned, the dialog is
        // hidden whichever key closed it.
        stillShownAfterEscAndEnterInMemo = dialog_->Visible();
        W(dialog_->Edit)->setFocus();
        QTest::keyClick(W(dialog_->Edit), Qt::Key_Return);
    });
    EXPECT_TRUE(stillShownAfterEscAndEnterInMemo);
    // Exactly one line break shows that the memo took its own Enter and that the later one in the
    // edit did not reach it.
    EXPECT_EQ(dialog_->Memo->Text(), "\r\n");
    EXPECT_EQ(result, TModalResult::Ok);
}

// The first showing has no earlier focus and so starts at tab order 0, the button. The step then
// focuses the memo before closing, and the second showing must start there rather than at the
// button again.
TEST_F(FormTest, FocusGoesFirstInTabOrderThenBackToWhereItWasLeft)
{
    TControl* first = nullptr;
    WhileShown([&] {
        first = dialog_->ActiveControl();
        dialog_->Memo->SetFocus();
        dialog_->Close();
    });
    EXPECT_EQ(first, dialog_->OKBtn);
    TControl* second = nullptr;
    WhileShown([&] {
        second = dialog_->ActiveControl();
        dialog_->Close();
    });
    EXPECT_EQ(second, dialog_->Memo);
}

// The step moves the dialog to (10, 20) before closing it, so the second showing can tell a
// remembered place from a new centring.
TEST_F(FormTest, FirstShowingIsCentredLaterOnesWhereItWasLeft)
{
    QPoint first;
    WhileShown([&] {
        first = WidgetOf(*dialog_)->pos();
        WidgetOf(*dialog_)->move(10, 20);
        dialog_->Close();
    });
    const QRect screen = WidgetOf(*dialog_)->screen()->geometry();
    // The frame counts towards the centring, because pos() gives the corner of the frame and not
    // of the client area. The tolerance of 1 below allows for the rounding when an odd difference
    // is halved.
    const QSize size = WidgetOf(*dialog_)->frameGeometry().size();
    EXPECT_NEAR(first.x(), (screen.width() - size.width()) / 2, 1);
    EXPECT_NEAR(first.y(), (screen.height() - size.height()) / 2, 1);
    QPoint second;
    WhileShown([&] {
        second = WidgetOf(*dialog_)->pos();
        dialog_->Close();
    });
    EXPECT_EQ(second, QPoint(10, 20));
}

TEST_F(FormTest, AutoSizedLabelsFitTheirCaptions)
{
    // Read without showing the dialog: the label must already have grown when its caption was set.
    // Its left top corner stays where SetBounds put it, so the growth goes to the right.
    const auto* label = static_cast<const QLabel*>(W(dialog_->Label));
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_EQ(label->pos(), QPoint(8, 200));
}

// A label names its focus control: the label's buddy, whose accessible name
// is the caption, also after the caption changes; another control takes the
// name over.
TEST_F(FormTest, ALabelNamesItsFocusControl)
{
    auto* label = static_cast<QLabel*>(W(dialog_->Label));
    dialog_->Label->SetFocusControl(dialog_->Edit);
    EXPECT_EQ(dialog_->Label->FocusControl(), dialog_->Edit);
    EXPECT_EQ(label->buddy(), W(dialog_->Edit));
    EXPECT_EQ(W(dialog_->Edit)->accessibleName(), label->text());
    // The caption changes after the control was assigned, so the name has to be passed on at each
    // change and not just when the focus control is set.
    dialog_->Label->SetCaption("..::Bytes To Set::..");
    EXPECT_EQ(W(dialog_->Edit)->accessibleName(), QStringLiteral("..::Bytes To Set::.."));
    dialog_->Label->SetFocusControl(dialog_->Memo);
    EXPECT_EQ(label->buddy(), W(dialog_->Memo));
    EXPECT_EQ(W(dialog_->Memo)->accessibleName(), QStringLiteral("..::Bytes To Set::.."));
    // The control that lost the label must lose the name too, or two controls would answer to one
    // caption.
    EXPECT_EQ(W(dialog_->Edit)->accessibleName(), QString());
    dialog_->Label->SetFocusControl(nullptr);
    EXPECT_EQ(label->buddy(), nullptr);
}

TEST_F(FormTest, ClassicFacesAreReplacedByInstalledMetricCompatibleOnes)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")) ||
        !QFontDatabase::hasFamily(QStringLiteral("Liberation Mono"))) {
        GTEST_SKIP() << "fonts-liberation is not installed";
    }
    // QFontInfo gives the family that was really matched, whereas QFont would only repeat the one
    // requested. The second case also asks for a Russian charset, which must not lead to another
    // family.
    EXPECT_EQ(QFontInfo(ToQFont(InstalledFont({"MS Sans Serif", 8}))).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(ToQFont(InstalledFont({"Courier New", 10, TFontCharset::Russian}))).family(),
              QStringLiteral("Liberation Mono"));
    EXPECT_EQ(QFontInfo(W(dialog_->OKBtn)->font()).family(), QStringLiteral("Liberation Sans"));
}

class ControlTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Application->CreateForm(form_);
        form_->SetClientSize(400, 300);
        form_->Show();
    }
    TForm* form_ = nullptr;
};

// Every added line ends in CR LF, and that final break does not open a further line: "72 105
// \r\n\r\n" counts as 2 lines, the second one empty, and an empty text counts as 0.
TEST_F(ControlTest, MemoLinesEmptyAndAppendWithALineBreakAfterEachLine)
{
    // Read-only and editable memos are different widgets; their lines behave
    // alike.
    for (const bool readOnly : {true, false}) {
        auto* memo = new TMemo(form_);
        memo->SetReadOnly(readOnly);
        TLines& lines = memo->Lines();
        lines.Add("72 105 ");
        EXPECT_EQ(memo->Text(), "72 105 \r\n");
        lines.Add("");
        EXPECT_EQ(memo->Text(), "72 105 \r\n\r\n");
        EXPECT_EQ(lines.Count(), 2);
        EXPECT_EQ(lines[0], "72 105 ");
        EXPECT_EQ(lines[1], "");
        lines.Clear();
        EXPECT_EQ(memo->Text(), "");
        EXPECT_EQ(lines.Count(), 0);
    }

    // Typed text that does not end in a line break gets one before the new line.
    auto* memo = new TMemo(form_);
    // Set on the widget directly, since Add would have put a break after the text. The cast relies
    // on a memo being a QPlainTextEdit when SetReadOnly has not been called. Adding "1" must then
    // give "typed\r\n1\r\n", not "typed1\r\n".
    static_cast<QPlainTextEdit*>(WidgetOf(*memo))->setPlainText(QStringLiteral("typed"));
    TLines& lines = memo->Lines();
    EXPECT_EQ(lines.Count(), 1);
    lines.Add("1");
    EXPECT_EQ(memo->Text(), "typed\r\n1\r\n");
    EXPECT_EQ(lines.Count(), 2);
}

TEST_F(ControlTest, EditHoldsTextsBeyondTheToolkitsDefaultLimit)
{
    auto* edit = new TEdit(form_);
    // QLineEdit stops at 32767 characters unless its maximum length is raised, so 100000 would
    // come back cut short.
    const std::string codes(100000, '7');
    edit->SetText(codes);
    EXPECT_EQ(edit->Text(), codes);
    edit->Clear();
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(ControlTest, ButtonIsPressedByEnterAndSpaceWhenFocusedAndItsFailuresArePresented)
{
    BoxWatcher watcher;
    auto* button = new TButton(form_);
    button->SetTabOrder(0);
    int clicks = 0;
    // The count goes up before the throw, so both presses are counted, and each failure gets a box
    // of its own. The second press also shows that a failed handler leaves the button working.
    button->OnClick = [&](TObject*) {
        ++clicks;
        throw ClipboardError("Cannot open clipboard");
    };
    QWidget* w = WidgetOf(*button);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Space);
    QTest::qWait(400); // Enter animates the press
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(watcher.Boxes().size(), 2u);
}

// Watches a folder for files being opened or read.
class OpenWatch {
public:
    // Non-blocking, because Events reads until nothing is left; on a blocking descriptor its last
    // read would wait for an event that may never come.
    explicit OpenWatch(const std::filesystem::path& dir) : fd_(inotify_init1(IN_NONBLOCK))
    {
        // A watch on a folder reports on the files directly in it, but not on those in subfolders,
        // so the files to be watched have to lie in `dir` itself.
        inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { close(fd_); }
    // A copy would close the same descriptor a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Events since the last call.
    int Events()
    {
        int events = 0;
        // The kernel writes inotify_event records into this buffer, and the cast below needs them
        // aligned as that type requires.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            // One read can return several records of different lengths. Each is a fixed header
            // followed by `len` bytes of name, so with a 16-byte header and a 16-byte name field
            // the next record starts 32 bytes on.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                ++events;
            }
        }
        return events;
    }

private:
    int fd_;
};

class RichEditTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which TearDown deletes whole.
        dir_ = std::filesystem::temp_directory_path() /
               ("tamsel-richedit-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString((dir_ / "picture.png").string()));
        std::ofstream(dir_ / "style.css") << "body { color: red; }\n";
        edit_ = new TRichEdit(form_);
        edit_->SetBounds(0, 0, 300, 200);
        // The program's clipboard, which the paste reads; the toolkit's is
        // never read.
        auto system = std::make_unique<MemoryClipboardSystem>();
        // The clipboard takes ownership in the line that installs it, so this bare pointer is the
        // tests' only way to change the contents. It is valid until TearDown puts the previous
        // clipboard back.
        system_ = system.get();
        system_->NameFormat(kHtml, "text/html");
        system_->NameFormat(kPng, "image/png");
        system_->NameFormat(kSvg, "image/svg+xml");
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::move(system)));
    }
    void TearDown() override
    {
        // Putting the old clipboard back also drops the one made in SetUp, as nothing keeps the
        // return value. `system_` must not be used after this.
        SetClipboard(std::move(previous_));
        std::filesystem::remove_all(dir_);
        ControlTest::TearDown();
    }

    static constexpr FormatId kHtml = 0xC001;
    static constexpr FormatId kPng = 0xC002;
    static constexpr FormatId kSvg = 0xC003;

    // Puts markup and text (either may be empty: not offered) on the
    // program's clipboard.
    void Offer(const QString& html, const std::string& text = {})
    {
        // Replace is called even if both arguments are empty, which is how Offer({}) empties the
        // clipboard. The text gets its terminating zero as a string of length 1, because adding
        // the literal "\0" would append nothing.
        std::vector<std::pair<FormatId, std::string>> formats;
        if (!html.isEmpty())
            formats.emplace_back(kHtml, html.toStdString());
        if (!text.empty())
            formats.emplace_back(kTextFormat, text + std::string(1, '\0'));
        system_->Replace(std::move(formats));
    }

    static QByteArray Png(int width, int height, QColor colour)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }

    static bool Shows(const QImage& shown, QColor colour)
    {
        // Looks for an exact match, so the tests use plain, fully saturated colours that are not
        // expected elsewhere in the control.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

    // HTML that names files of the folder in every way a page can.
    QString NamingHtml() const
    {
        const QString dir = QString::fromStdString(dir_.string());
        return QStringLiteral(R"(<html><head><link rel="stylesheet" href="%1/style.css">)"
                              R"(<style>@import url("file://%1/style.css");</style></head>)"
                              R"(<body background="%1/picture.png">pasted)"
                              R"(<img src="file://%1/picture.png"><img src="%1/picture.png">)"
                              R"(<table background="%1/picture.png"><tr><td>x</td></tr></table>)"
                              R"(</body></html>)")
            .arg(dir);
    }

    // Lays out and draws `edit` so that everything it would load is loaded.
    static void Render(QWidget* edit)
    {
        // grab() makes the widget lay itself out and paint, which is when images are asked for;
        // the events handled afterwards cover whatever was put off.
        edit->grab();
        Pump();
    }

    std::filesystem::path dir_;
    TRichEdit* edit_ = nullptr;
    MemoryClipboardSystem* system_ = nullptr;
    std::unique_ptr<TClipboard> previous_;
};

TEST_F(RichEditTest, PasteOfAnEmptyClipboardLeavesItEmpty)
{
    // Two different kinds of nothing: first a clipboard that opens but offers no format, then one
    // that cannot be opened. Neither may add text or let an exception out of the paste.
    Offer({});
    edit_->PasteFromClipboard();
    system_->HoldOpen(); // cannot be read
    edit_->PasteFromClipboard();
    system_->Release();
    EXPECT_EQ(edit_->Text(), "");
}

TEST_F(RichEditTest, PastedContentNeverMakesItOpenTheFilesItNames)
{
    OpenWatch watch(dir_);
    // The watch sees an open, and the stock control does open them.
    std::ifstream(dir_ / "picture.png").get();
    // Each call to Events empties the queue, so every check counts only what happened since the
    // one before. The first two must be above zero, as otherwise the zeros expected later would
    // prove nothing.
    ASSERT_GT(watch.Events(), 0);
    QTextEdit stock;
    stock.resize(300, 200);
    stock.setHtml(NamingHtml());
    Render(&stock);
    ASSERT_GT(watch.Events(), 0) << "the stock control no longer reads named files";

    Offer(NamingHtml(), "pasted");
    edit_->PasteFromClipboard();
    Render(WidgetOf(*edit_));
    // Shows that the paste really took place; a control that ignored the markup would open no
    // files either.
    EXPECT_THAT(edit_->Text(), ::testing::HasSubstr("pasted"));
    EXPECT_EQ(watch.Events(), 0);

    // Emptied and pasted again, with the same document.
    edit_->Lines().Clear();
    edit_->PasteFromClipboard();
    Render(WidgetOf(*edit_));
    EXPECT_EQ(watch.Events(), 0);
}

TEST_F(RichEditTest, ImagesInsideThePastedContentAreDrawn)
{
    const QByteArray png = Png(40, 40, QColor(0, 0, 255));
    Offer(QStringLiteral(R"(<img src="data:image/png;base64,%1">)").arg(QString::fromLatin1(png.toBase64())));
    edit_->PasteFromClipboard();
    EXPECT_TRUE(Shows(WidgetOf(*edit_)->grab().toImage(), QColor(0, 0, 255)));
}

TEST_F(RichEditTest, APictureAloneIsShownNeverWiderThanTheView)
{
    // One width fits the 300-pixel control and one is far beyond it. At 2000 the picture has to be
    // scaled down, seen in the document's ideal width and in a horizontal scroll bar with nowhere
    // to go.
    for (const int width : {60, 2000}) {
        SCOPED_TRACE(width);
        const QByteArray png = Png(width, 40, QColor(255, 0, 0));
        // The size is passed explicitly because PNG data contains zero bytes, at which a string
        // built from the pointer alone would end.
        system_->Replace({{kPng, std::string(png.constData(), static_cast<std::size_t>(png.size()))}});
        edit_->Lines().Clear();
        edit_->PasteFromClipboard();
        auto* view = static_cast<QTextEdit*>(WidgetOf(*edit_));
        EXPECT_TRUE(Shows(view->grab().toImage(), QColor(255, 0, 0)));
        EXPECT_LE(view->document()->idealWidth(), view->viewport()->width());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    }
    // Bytes that are no picture: nothing, and nothing reported.
    system_->Replace({{kPng, "not a picture"}});
    edit_->Lines().Clear();
    edit_->PasteFromClipboard();
    EXPECT_EQ(edit_->Text(), "");
}

TEST_F(RichEditTest, SvgPicturesAreNeverDecodedSoTheFilesTheyNameAreNotRead)
{
    const QString dir = QString::fromStdString(dir_.string());
    const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                       R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20">)"
                                       R"(<image xlink:href="%1/picture.png" width="20" height="20"/>)"
                                       R"(<image xlink:href="file://%1/picture.png" width="20" height="20"/></svg>)")
                            .arg(dir);
    OpenWatch watch(dir_);
    // As a picture of its own, and inside markup as a data: URL (also as a
    // background, which the toolkit's importer decodes itself).
    const QString url = QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64());
    system_->Replace({{kSvg, svg.toStdString()}});
    edit_->PasteFromClipboard();
    Render(WidgetOf(*edit_));
    EXPECT_EQ(edit_->Text(), "");
    Offer(QStringLiteral(R"(svg<img src="%1"><table background="%1"><tr><td>x</td></tr></table>)").arg(url));
    edit_->PasteFromClipboard();
    Render(WidgetOf(*edit_));
    EXPECT_THAT(edit_->Text(), ::testing::HasSubstr("svg"));
    // One check covers both pastes, since nothing has read the queue since the watch began.
    EXPECT_EQ(watch.Events(), 0);
}

// The user's paste keys read the program's clipboard, never the toolkit's.
TEST_F(RichEditTest, PasteKeysPasteTheProgramsClipboardAtTheCaret)
{
    // A decoy: if a paste key fell through to the toolkit's own handling, this word would turn up
    // in the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("toolkit"));
    QWidget* view = WidgetOf(*edit_);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_V, Qt::ControlModifier}, std::pair{Qt::Key_Insert, Qt::ShiftModifier}}) {
        edit_->Lines().Clear();
        Offer(QStringLiteral("<b>program</b>"), "program");
        QTest::keyClick(view, key, modifiers);
        EXPECT_EQ(edit_->Text(), "program");
        // The text's own bound: at most the control's capacity.
        Offer({}, std::string(200000, 'x'));
        QTest::keyClick(view, key, modifiers);
        // The control is not cleared between the two pastes, so the limit of 65536 applies to the
        // whole text, the 7 characters of "program" included, and not to each paste.
        EXPECT_EQ(edit_->Text().size(), 64u * 1024u);
    }
    // Read-only: nothing.
    edit_->Lines().Clear();
    // The clipboard still holds the long text from the loop, so an empty result comes from the
    // read-only state and not from a lack of anything to paste.
    edit_->SetReadOnly(true);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit_->Text(), "");
}

} // namespace
} // namespace tamsel
