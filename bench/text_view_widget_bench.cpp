// The byte view, by hand, on the offscreen platform: taking the listing of
// a clipboard into a word-wrapped view the size of the main window's and
// painting it, and a scroll step (a page further) with its repaint. The
// view keeps the bytes and lists what it shows; beside it, the same view
// given the made listing (as before it kept bytes) and QPlainTextEdit.
// Sizes are of the clipboard, in KiB. Counters: `rss/byte`, the peak
// resident memory the take added, per clipboard byte.
//
//   build-bench/bench/text_view_widget_bench

#include "toolkits/qt/TextViewWidget.h"

#include "bytecodes/bytecodes.h"
#include "tests/support/timing.h"
#include "views/ByteListing.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

std::string Bytes(std::int64_t kibibytes)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string b(static_cast<std::size_t>(kibibytes) << 10, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

// From /proc/self/status, in bytes.
double Status(const char* field)
{
    return static_cast<double>(tamsel::timing::StatusKiB(field)) * 1024;
}

// Starts a new peak of resident memory; returns the resident memory now.
double ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return Status("VmRSS:");
}

// Takes the clipboard `bytes` into `view` as the refresh does, painted.
template <class Take>
void TakeInto(benchmark::State& state, Take take)
{
    const std::string bytes = Bytes(state.range(0));
    // Big blocks straight from the system and back to it when freed, so that
    // each take's memory shows in the resident size instead of reusing what
    // the last one freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 17);
    mallopt(M_TRIM_THRESHOLD, 1 << 17);
    double added = 0;
    for (auto _ : state) {
        // A fresh view, shown; the refresh hands over the text it has just
        // read.
        state.PauseTiming();
        auto view = std::make_unique<tamsel::qt::TextViewWidget>();
        view->resize(313, 89);
        view->show();
        QApplication::processEvents();
        std::string fresh = bytes;
        const double before = ResetPeak();
        state.ResumeTiming();
        take(*view, std::move(fresh));
        view->viewport()->repaint();
        state.PauseTiming();
        added = Status("VmHWM:") - before;
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rss/byte"] = added / static_cast<double>(bytes.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_TakeBytes(benchmark::State& state)
{
    TakeInto(state, [](tamsel::qt::TextViewWidget& view, std::string bytes) { view.core().AppendContent(std::make_unique<tamsel::views::ByteListing>(std::move(bytes))); });
}

void BM_TakeMadeListing(benchmark::State& state)
{
    TakeInto(state, [](tamsel::qt::TextViewWidget& view, std::string bytes) {
        view.core().AppendLine(tamsel::BinToCodes(bytes));
    });
}

void BM_QPlainTextEdit_Take(benchmark::State& state)
{
    const QString listing = QString::fromStdString(tamsel::BinToCodes(Bytes(state.range(0))));
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(313, 89);
    edit.show();
    for (auto _ : state) {
        edit.clear();
        edit.appendPlainText(listing);
        edit.viewport()->repaint();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

// A page down, wrapping to the top at the end, and the repaint.
template <class View>
void ScrollSteps(benchmark::State& state, View& view)
{
    QApplication::processEvents(); // shown, so that a repaint paints
    QScrollBar* bar = view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        view.viewport()->repaint();
    }
    state.counters["rows"] = bar->maximum() + bar->pageStep();
}

void BM_ScrollStep(benchmark::State& state)
{
    tamsel::qt::TextViewWidget view;
    view.resize(313, 89);
    view.show();
    view.core().AppendContent(std::make_unique<tamsel::views::ByteListing>(Bytes(state.range(0))));
    // Far into the listing, where a scan from the start would show.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    ScrollSteps(state, view);
}

void BM_QPlainTextEdit_ScrollStep(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(313, 89);
    edit.show();
    edit.appendPlainText(QString::fromStdString(tamsel::BinToCodes(Bytes(state.range(0)))));
    ScrollSteps(state, edit);
}

} // namespace

BENCHMARK(BM_TakeBytes)->Arg(300)->Arg(16 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeMadeListing)->Arg(300)->Arg(16 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPlainTextEdit_Take)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(16 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPlainTextEdit_ScrollStep)->Arg(300)->Unit(benchmark::kMillisecond);
