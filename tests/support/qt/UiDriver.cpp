// The test driver on Qt: input through QTest, which sends the toolkit's own
// events to the widgets, and geometry read from the widgets.

#include "tests/support/UiDriver.h"

#include "toolkits/qt/QtPeers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QTreeWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace tamsel::testing {

using qt::WidgetOf;

// Handling an event can post further ones, which a later round picks up. The fixed three rounds
// return even if events keep coming.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

// Unlike a plain sleep, this keeps processing events, so timers and repaints go on meanwhile.
void Wait(int ms)
{
    QTest::qWait(ms);
}

// Processes events between checks of the condition, and gives false if it still does not hold
// after the given milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

// The action runs once control is back in an event loop. Queued just before a call that opens a
// modal box, it therefore runs inside that box's own loop, while the caller is still blocked.
void Later(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}

void Click(const TControl& control)
{
    QTest::mouseClick(WidgetOf(control), Qt::LeftButton);
}

// The focus is set first because QTest sends the keys straight to the widget without moving the
// focus there.
void Type(const TControl& control, std::string_view text)
{
    QWidget* widget = WidgetOf(control);
    widget->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(widget, qt::ToQString(text));
}

// Home first makes the result independent of the entry chosen before: index 2 is Home, Down, Down,
// and index 0 is Home alone.
void Choose(const TComboBox& box, int index)
{
    QWidget* widget = WidgetOf(box);
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(widget, Qt::Key_Down);
}

void Toggle(const TCheckBox& box)
{
    QWidget* widget = WidgetOf(box);
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_Space);
}

// The row counts top-level items from 0. A failed assertion returns from this function only; the
// calling test goes on, marked as failed.
void ActivateRow(const TListView& list, int row)
{
    auto* tree = qobject_cast<QTreeWidget*>(WidgetOf(list));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* item = tree->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the tree itself.
    const QRect r = tree->visualItemRect(item);
    // A double click is a press, release, the second press as a double click, release.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
}

namespace {
struct SaveAnswer {
    std::optional<std::string> path;
    bool answered = false;
    QTimer timer;
};
// Made on first use and never destroyed, so the timer is not torn down at program exit, when the
// application object is already gone.
SaveAnswer& Answer()
{
    static SaveAnswer* answer = new SaveAnswer;
    return *answer;
}
} // namespace

// Arms a timer and returns at once, so it is called before the dialog opens: the timer then fires
// inside the dialog's own event loop. A path is selected and accepted; no path cancels the dialog.
void AnswerSaveDialog(std::optional<std::string> path)
{
    SaveAnswer& answer = Answer();
    answer.path = std::move(path);
    answer.answered = false;
    // Drops the handler of an earlier call, which would otherwise run beside the new one at each
    // tick.
    answer.timer.disconnect();
    QObject::connect(&answer.timer, &QTimer::timeout, [&answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The active modal widget may be something else or none, so a visible file dialog among
        // the top-level windows will do as well.
        if (dialog == nullptr)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible())
                    dialog = d;
        // Not up yet: the timer keeps running and looks again 10 ms later.
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // Stopped before the dialog is closed, so that one call answers one dialog.
        answer.timer.stop();
        answer.answered = true;
        if (answer.path) {
            dialog->selectFile(qt::ToQString(*answer.path));
            static_cast<QDialog*>(dialog)->accept(); // public there, the file dialog's own
        } else {
            dialog->reject();
        }
    });
    answer.timer.start(10);
}

bool SaveDialogAnswered()
{
    return Answer().answered;
}

// The key goes to whichever control has the focus at that moment, so a Tab changes where the next
// key lands.
void Press(Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    switch (key) {
    case Key::Tab:
        QTest::keyClick(focus, Qt::Key_Tab);
        break;
    case Key::Return:
        QTest::keyClick(focus, Qt::Key_Return);
        break;
    case Key::Space:
        QTest::keyClick(focus, Qt::Key_Space);
        break;
    case Key::Escape:
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    }
}

// The form gets a close event, as from its title bar, and its handler may refuse it.
void CloseBox(const TForm& form)
{
    WidgetOf(form)->close();
}

// Relative to the parent widget. Width and height are passed on because QRect's right() is left +
// width - 1: left 10 and width 80 give 89.
TRect Bounds(const TControl& control)
{
    const QRect r = WidgetOf(control)->geometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

TSize ClientSize(const TForm& form)
{
    const QWidget* w = WidgetOf(form);
    return {w->width(), w->height()};
}

// Judged by the size limits: equal minimum and maximum leave no room to resize.
bool FixedSize(const TForm& form)
{
    const QWidget* w = WidgetOf(form);
    return w->minimumSize() == w->maximumSize();
}

// Includes the window manager's title bar and borders, unlike ClientSize.
TRect FrameRect(const TForm& form)
{
    const QRect r = WidgetOf(form)->frameGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

TRect ScreenRect()
{
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

bool IsActive(const TForm& form)
{
    return QApplication::activeWindow() == WidgetOf(form);
}

// Measures the caption as one line in the widget's own font. For a control that is neither label
// nor button the caption stays empty, and only the line height counts.
bool CaptionFits(const TControl& control)
{
    const QWidget* w = WidgetOf(control);
    QString caption;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        caption = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        caption = button->text();
    }
    return w->fontMetrics().horizontalAdvance(caption) <= w->width() && w->fontMetrics().height() <= w->height();
}

// Looks at the application-wide override cursor only; a cursor set on a single widget does not
// count.
bool PointerBusy()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

bool IsLabel(const TControl& control)
{
    return qobject_cast<const QLabel*>(WidgetOf(control)) != nullptr;
}

struct BoxWatcher::Impl {
    std::function<void()> onShown;
    QTimer timer;
    std::vector<ShownBox> boxes;

    // One tick deals with one visible message box. It is recorded first, then onShown runs while
    // the box is still up, and the click on OK comes last because it ends the box.
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        boxes.push_back({qt::FromQString(box->windowTitle()), qt::FromQString(box->text()),
                         box->icon() == QMessageBox::Critical,
                         box->standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok),
                         box->windowModality() == Qt::ApplicationModal});
        if (onShown) {
            onShown();
        }
        box->button(QMessageBox::Ok)->click();
    }
};

BoxWatcher::BoxWatcher(std::function<void()> onShown) : impl_(std::make_unique<Impl>())
{
    impl_->onShown = std::move(onShown);
    // Captures the Impl and not the watcher. The timer is a member of that Impl, so the connection
    // cannot outlive what it points to.
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] { impl->Poll(); });
    impl_->timer.start(5);
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it. Destroying the Impl also
// stops the timer.
BoxWatcher::~BoxWatcher() = default;

const std::vector<ShownBox>& BoxWatcher::Boxes() const
{
    return impl_->boxes;
}

void AppTest::SetUp()
{
    // Tests without a display of their own run on the offscreen platform.
    if (std::getenv("DISPLAY") == nullptr) {
        // Has to come before the application is made, since Qt picks its platform plugin during
        // construction.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    app_ = std::make_unique<TApplication>(argc_, argv_);
}

void AppTest::TearDown()
{
    // Qt allows one application object at a time, so this one goes before the next test's SetUp
    // makes another.
    app_.reset();
}

} // namespace tamsel::testing
