#include "platform/qt/LargeTextView.h"

#include "bytecodes/bytecodes.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tamsel::qt {
namespace {

std::string RandomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

class LargeTextViewTest : public ::testing::Test {
protected:
    LargeTextViewTest()
    {
        view.resize(313, 89);
        view.show();
    }
    LargeTextView view;

    // Every row fits, rows follow each other through the whole text, a row
    // breaks after a space unless its word alone is too wide, and no row
    // could have taken the next row's first word.
    void ExpectWrapped()
    {
        const std::string& t = view.text();
        const int width = view.wrapWidth();
        ASSERT_GE(view.rowCount(), 1u);
        EXPECT_EQ(view.rowStart(0), 0u);
        for (std::size_t r = 0; r < view.rowCount(); ++r) {
            const std::size_t begin = view.rowStart(r);
            const std::size_t end = r + 1 < view.rowCount() ? view.rowStart(r + 1) : t.size();
            ASSERT_LE(begin, end);
            std::size_t inked = end;
            while (inked > begin && (t[inked - 1] == ' ' || t[inked - 1] == '\r' || t[inked - 1] == '\n'))
                --inked;
            const bool soft = end < t.size() && t[end - 1] != '\n';
            ASSERT_LE(view.textWidth(begin, inked), width) << "row " << r;
            if (soft && t[end - 1] == ' ') {
                std::size_t word = end;
                while (word < t.size() && t[word] != ' ' && t[word] != '\r' && t[word] != '\n')
                    ++word;
                ASSERT_GT(view.textWidth(begin, end) + view.textWidth(end, word), width)
                    << "row " << r << " could have held the next word";
            }
        }
    }
};

TEST_F(LargeTextViewTest, WrapsABigListingAtSpaces)
{
    view.setText(BinToCodes(RandomBytes(200000)));
    ExpectWrapped();
    EXPECT_GT(view.rowCount(), 10000u);
}

TEST_F(LargeTextViewTest, RewrapsWhenTheWidthChanges)
{
    view.setText(BinToCodes(RandomBytes(20000)));
    const std::size_t rows = view.rowCount();
    view.resize(150, 89);
    ExpectWrapped();
    EXPECT_GT(view.rowCount(), rows);
}

TEST_F(LargeTextViewTest, BreaksAWordWiderThanTheView)
{
    view.setText(std::string(3000, '7') + " 1 2");
    ExpectWrapped();
    EXPECT_GT(view.rowCount(), 10u);
}

TEST_F(LargeTextViewTest, AppendedLinesEachStartARow)
{
    for (int i = 0; i < 1000; ++i)
        view.appendLine(std::to_string(i));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += std::to_string(i) + "\r\n";
    EXPECT_EQ(view.text(), expected);
    // One row per line and the empty one after the last line break.
    EXPECT_EQ(view.rowCount(), 1001u);
    ExpectWrapped();

    view.clear();
    EXPECT_EQ(view.text(), "");
    EXPECT_EQ(view.rowCount(), 1u);
    view.appendLine("");
    EXPECT_EQ(view.text(), "\r\n");
}

TEST_F(LargeTextViewTest, SelectAllAndCopyGiveTheWholeText)
{
    const std::string listing = BinToCodes(RandomBytes(50000));
    view.appendLine(listing);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), listing + "\r\n");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), listing + "\r\n");
}

TEST_F(LargeTextViewTest, MouseSelectsFromPressToRelease)
{
    view.setText("111 222 333");
    const QFontMetrics fm(view.font());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(2, 5));
    QTest::mouseMove(view.viewport(), QPoint(2 + fm.horizontalAdvance("111 22"), 5));
    EXPECT_EQ(view.selectedText(), "111 22");
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 + fm.horizontalAdvance("111 2"), 5));
    EXPECT_EQ(view.selectedText(), "222");
}

} // namespace
} // namespace tamsel::qt

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
