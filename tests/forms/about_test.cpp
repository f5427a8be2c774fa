// The About dialog's first opening on a real X display, each test with a
// fresh application. What later openings keep (position, focus, text) is
// checked end to end, with real input under a window manager.

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "platform/MemoryClipboardSystem.h"
#include "platform/TApplication.h"
#include "platform/TClipboard.h"
#include "platform/qt/QtImpl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tamsel {
namespace {

int argc = 1;
char arg0[] = "about_test";
char* argv[] = {arg0, nullptr};

QWidget* Widget(const TForm& form)
{
    return form.GetImpl().widget;
}

QWidget* Widget(const TControl& control)
{
    return control.GetImpl().widget;
}

class AboutDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        app = std::make_unique<TApplication>(argc, argv);
        Application->CreateForm(MainForm);
        Application->CreateForm(AboutDlg);
        MainForm->Show();
    }

    void TearDown() override
    {
        app.reset();
        MainForm = nullptr;
        AboutDlg = nullptr;
        SetClipboard(nullptr);
    }

    // Shows the dialog modally, runs `whileShown` once it is up, and returns
    // the modal result. A dialog still open after a few seconds is a failure.
    TModalResult ShowAnd(const std::function<void()>& whileShown)
    {
        QTimer::singleShot(0, [&] {
            // Activation takes a round trip to the X server.
            EXPECT_TRUE(QTest::qWaitFor(
                [] { return QApplication::activeWindow() == Widget(*AboutDlg); }, 3000));
            whileShown();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog did not close";
            AboutDlg->Hide();
        });
        guard.start(5000);
        return AboutDlg->ShowModal();
    }

    static void Press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }

    std::unique_ptr<TApplication> app;
};

TEST_F(AboutDialog, TextIsStoredInItsCodePageAndShownExactly)
{
    const std::string bytes = AboutTextBytes();
    EXPECT_EQ(bytes.size(), 476u);
    EXPECT_EQ(bytes.substr(0, 5), "\xCF\xF0\xEE\xE3\xE0"); // the first word, in Windows-1251

    const std::vector<std::string> expected = {
        "Прога позволяет копировать в Буфер Обмена Windows строчки,",
        "содержащие символы с кодами до 32, а также просматривать Буфер",
        "Обмена (а именно - его текстовый вариант) на наличие таких символов...",
        "Иногда бывает полезно :)",
        "",
        "Фрмат ввода строчки:",
        "ddd*ddd*ddd*ddd и т.д., где ddd-код символа, а * - любой нецифровой",
        "символ-разделитель... Если для одного сивола цифр кода больше трёх, ",
        "берутся первые три, если число, которое они составляют больше 255, ",
        "берём по модулю 256...",
    };
    EXPECT_EQ(AboutTextLines(), expected);
    ASSERT_EQ(AboutDlg->Memo1->Lines().Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(AboutDlg->Memo1->Lines()[i], expected[static_cast<std::size_t>(i)]) << i;
}

TEST_F(AboutDialog, FirstOpeningIsCentredModalWithFocusOnOKAndEnterCloses)
{
    EXPECT_FALSE(AboutDlg->Visible());
    const TModalResult result = ShowAnd([&] {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = Widget(*AboutDlg)->frameGeometry();
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 2);
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 2);
        EXPECT_EQ(QApplication::activeModalWidget(), Widget(*AboutDlg));
        EXPECT_EQ(AboutDlg->ActiveControl(), AboutDlg->OKBtn);
        Press(Qt::Key_Return);
    });
    EXPECT_EQ(result, TModalResult::Ok);
    EXPECT_FALSE(AboutDlg->Visible());
    EXPECT_TRUE(MainForm->Visible());
}

TEST_F(AboutDialog, SpaceOnOKCloses)
{
    EXPECT_EQ(ShowAnd([] { Press(Qt::Key_Space); }), TModalResult::Ok);
}

TEST_F(AboutDialog, EscapeDoesNotCloseAndEnterInTheMemoStartsALine)
{
    ShowAnd([] {
        Press(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(AboutDlg->Visible());

        AboutDlg->Memo1->SetFocus();
        const int lines = AboutDlg->Memo1->Lines().Count();
        Press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(AboutDlg->Visible());
        EXPECT_EQ(AboutDlg->Memo1->Lines().Count(), lines + 1);

        QTest::mouseClick(Widget(*AboutDlg->OKBtn), Qt::LeftButton);
    });
}

TEST_F(AboutDialog, CloseBoxEndsWithCancel)
{
    EXPECT_EQ(ShowAnd([] { Widget(*AboutDlg)->close(); }), TModalResult::Cancel);
    EXPECT_FALSE(AboutDlg->Visible());
}

} // namespace
} // namespace tamsel

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
