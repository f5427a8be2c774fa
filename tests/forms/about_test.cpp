// The About dialog's first opening on a real display, each test with a
// fresh application, driven through the neutral API and the platform's test
// driver. What later openings keep (position, focus, text) is checked end to
// end, with real input under a window manager.

#include "tests/support/UiDriver.h"

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace tamsel {
namespace {

using testing::Key;

class AboutDialog : public testing::AppTest {
protected:
    void SetUp() override
    {
        SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        AppTest::SetUp();
        Application->CreateForm(MainForm);
        Application->CreateForm(AboutDlg);
        MainForm->Show();
    }

    void TearDown() override
    {
        AppTest::TearDown();
        MainForm = nullptr;
        AboutDlg = nullptr;
        SetClipboard(nullptr);
    }

    // Shows the dialog modally, runs `whileShown` once it is up, and returns
    // the modal result. A dialog still open after a few seconds is a failure.
    static TModalResult ShowAnd(const std::function<void()>& whileShown)
    {
        bool closed = false;
        testing::Later([&] {
            // Activation takes a round trip to the display server.
            EXPECT_TRUE(testing::WaitFor([] { return testing::IsActive(*AboutDlg); }, 3000));
            whileShown();
            if (!testing::WaitFor([&] { return closed || !AboutDlg->Visible(); }, 5000)) {
                ADD_FAILURE() << "the dialog did not close";
                AboutDlg->Hide();
            }
        });
        const TModalResult result = AboutDlg->ShowModal();
        closed = true;
        return result;
    }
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
        const TRect screen = testing::ScreenRect();
        const TRect frame = testing::FrameRect(*AboutDlg);
        EXPECT_LE(std::abs((frame.left + frame.width / 2) - (screen.left + screen.width / 2)), 2);
        EXPECT_LE(std::abs((frame.top + frame.height / 2) - (screen.top + screen.height / 2)), 2);
        EXPECT_TRUE(testing::IsActive(*AboutDlg));
        EXPECT_EQ(AboutDlg->ActiveControl(), AboutDlg->OKBtn);
        testing::Press(Key::Return);
    });
    EXPECT_EQ(result, TModalResult::Ok);
    EXPECT_FALSE(AboutDlg->Visible());
    EXPECT_TRUE(MainForm->Visible());
}

TEST_F(AboutDialog, SpaceOnOKCloses)
{
    EXPECT_EQ(ShowAnd([] { testing::Press(Key::Space); }), TModalResult::Ok);
}

TEST_F(AboutDialog, EscapeDoesNotCloseAndEnterInTheMemoStartsALine)
{
    ShowAnd([] {
        testing::Press(Key::Escape);
        testing::Pump();
        EXPECT_TRUE(AboutDlg->Visible());

        AboutDlg->Memo1->SetFocus();
        const int lines = AboutDlg->Memo1->Lines().Count();
        testing::Press(Key::Return);
        testing::Pump();
        EXPECT_TRUE(AboutDlg->Visible());
        EXPECT_EQ(AboutDlg->Memo1->Lines().Count(), lines + 1);

        testing::Click(*AboutDlg->OKBtn);
    });
}

TEST_F(AboutDialog, CloseBoxEndsWithCancel)
{
    EXPECT_EQ(ShowAnd([] { testing::CloseBox(*AboutDlg); }), TModalResult::Cancel);
    EXPECT_FALSE(AboutDlg->Visible());
}

} // namespace
} // namespace tamsel

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
