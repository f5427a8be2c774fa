// An entry holding a million byte codes (4 MiB of text), for the large line
// entry and for QLineEdit with its 32,767-character limit lifted, on the
// offscreen platform: taking the text and painting it, a repaint, and a
// keystroke at the end with its repaint.
//
//   build-bench/bench/large_line_edit_bench

#include "toolkits/qt/LargeLineEdit.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

namespace {

std::string Codes(std::int64_t mebibytes)
{
    std::string s;
    const auto bytes = static_cast<std::size_t>(mebibytes) << 20;
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        s += std::to_string(i % 256);
        s += '*';
    }
    return s;
}

template <class Edit>
void Repaint(benchmark::State& state, Edit& edit)
{
    edit.resize(409, 21);
    edit.show();
    QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        edit.render(&image);
}

template <class Edit>
void KeyAtEnd(benchmark::State& state, Edit& edit)
{
    edit.resize(409, 21);
    edit.show();
    QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Typing a digit and taking it back, each followed by the repaint.
        QTest::keyClick(&edit, Qt::Key_7);
        edit.render(&image);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        edit.render(&image);
    }
}

void BM_LargeLineEdit_Repaint(benchmark::State& state)
{
    tamsel::qt::LargeLineEdit edit;
    edit.setText(Codes(state.range(0)));
    Repaint(state, edit);
}

// The toolkit's line edit with its length limit lifted, so that it holds
// the whole text.
struct QLineEditPeer : QLineEdit {
    QLineEditPeer() { setMaxLength(std::numeric_limits<int>::max()); }
};

void BM_QLineEdit_Repaint(benchmark::State& state)
{
    QLineEditPeer edit;
    edit.setText(QString::fromStdString(Codes(state.range(0))));
    Repaint(state, edit);
}

void BM_LargeLineEdit_KeyAtEnd(benchmark::State& state)
{
    tamsel::qt::LargeLineEdit edit;
    edit.setText(Codes(state.range(0)));
    KeyAtEnd(state, edit);
}

void BM_QLineEdit_KeyAtEnd(benchmark::State& state)
{
    QLineEditPeer edit;
    edit.setText(QString::fromStdString(Codes(state.range(0))));
    KeyAtEnd(state, edit);
}

// Taking the text and painting it.
template <class Edit, class Text>
void TakeText(benchmark::State& state, const Text& text)
{
    Edit edit;
    edit.resize(409, 21);
    edit.show();
    QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        edit.setText(text);
        edit.render(&image);
    }
    if (static_cast<std::size_t>(edit.text().size()) != static_cast<std::size_t>(text.size()))
        state.SkipWithError("the text was cut");
}

void BM_LargeLineEdit_SetText(benchmark::State& state)
{
    TakeText<tamsel::qt::LargeLineEdit>(state, Codes(state.range(0)));
}

void BM_QLineEdit_SetText(benchmark::State& state)
{
    TakeText<QLineEditPeer>(state, QString::fromStdString(Codes(state.range(0))));
}

} // namespace

BENCHMARK(BM_LargeLineEdit_Repaint)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLineEdit_Repaint)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeLineEdit_KeyAtEnd)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLineEdit_KeyAtEnd)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeLineEdit_SetText)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLineEdit_SetText)->Arg(4)->Unit(benchmark::kMillisecond);
