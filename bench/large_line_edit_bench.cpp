// A repaint and a keystroke at the end of an entry holding a million byte
// codes (4 MiB of text), for the large line entry and for QLineEdit, on the
// offscreen platform.
//
//   build-bench/bench/large_line_edit_bench

#include "platform/qt/LargeLineEdit.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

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

void BM_QLineEdit_Repaint(benchmark::State& state)
{
    QLineEdit edit;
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
    QLineEdit edit;
    edit.setText(QString::fromStdString(Codes(state.range(0))));
    KeyAtEnd(state, edit);
}

void BM_LargeLineEdit_SetText(benchmark::State& state)
{
    const std::string codes = Codes(state.range(0));
    tamsel::qt::LargeLineEdit edit;
    for (auto _ : state) {
        edit.setText(codes);
        benchmark::DoNotOptimize(edit.text());
    }
}

} // namespace

BENCHMARK(BM_LargeLineEdit_Repaint)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLineEdit_Repaint)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeLineEdit_KeyAtEnd)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLineEdit_KeyAtEnd)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeLineEdit_SetText)->Arg(4)->Unit(benchmark::kMillisecond);
