// Time to take a byte listing into a word-wrapped view the size of the main
// window's, for the read-only view and for QPlainTextEdit, on the
// offscreen platform. Sizes are of the clipboard, in KiB.
//
//   build-bench/bench/large_text_view_bench

#include "platform/qt/LargeTextView.h"

#include "bytecodes/bytecodes.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

std::string Listing(std::int64_t kibibytes)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(static_cast<std::size_t>(kibibytes) << 10, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return tamsel::BinToCodes(b);
}

void BM_LargeTextView(benchmark::State& state)
{
    const std::string listing = Listing(state.range(0));
    tamsel::qt::LargeTextView view;
    view.resize(313, 89);
    view.show();
    for (auto _ : state) {
        // The refresh hands over a listing it has just made, which has room
        // to spare for the line break.
        state.PauseTiming();
        view.clear();
        std::string line;
        line.reserve(listing.size() * 2);
        line = listing;
        state.ResumeTiming();
        view.appendLine(std::move(line));
        QApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

void BM_QPlainTextEdit(benchmark::State& state)
{
    const QString listing = QString::fromStdString(Listing(state.range(0)));
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(313, 89);
    edit.show();
    for (auto _ : state) {
        edit.clear();
        edit.appendPlainText(listing);
        QApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

} // namespace

BENCHMARK(BM_LargeTextView)->Arg(300)->Arg(16 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPlainTextEdit)->Arg(300)->Unit(benchmark::kMillisecond);
