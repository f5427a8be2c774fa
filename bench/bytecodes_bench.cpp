// Throughput of the parser and the listing on megabytes, beside plain
// standard-library versions of the same work (from_chars / to_chars) and a
// memcpy of the same size as the ceiling.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSEL_BENCHMARKS=ON
//   cmake --build build-bench && build-bench/bench/bytecodes_bench

#include "bytecodes/bytecodes.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

namespace {

// Random bytes of every value, as a big clipboard of binary data would be;
// the size in MiB is the benchmark's argument.
std::string RandomBytes(std::int64_t mebibytes)
{
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(static_cast<std::size_t>(mebibytes) << 20, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

void SetBytes(benchmark::State& state, std::size_t size)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_CodesToBin(benchmark::State& state)
{
    const std::string text = tamsel::BinToCodes(RandomBytes(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tamsel::CodesToBin(text));
    SetBytes(state, text.size());
}

// The same parse written with std::from_chars, for comparison.
void BM_FromCharsParse(benchmark::State& state)
{
    const std::string text = tamsel::BinToCodes(RandomBytes(state.range(0)));
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size() / 2 + 1);
        const char* p = text.data();
        const char* end = p + text.size();
        while (p != end) {
            if (!tamsel::IsDecDigit(*p)) {
                ++p;
                continue;
            }
            const char* stop = p;
            while (stop != end && tamsel::IsDecDigit(*stop))
                ++stop;
            unsigned v = 0;
            std::from_chars(p, stop - p > 3 ? p + 3 : stop, v);
            out.push_back(static_cast<char>(v % 256));
            p = stop;
        }
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, text.size());
}

void BM_BinToCodes(benchmark::State& state)
{
    const std::string bytes = RandomBytes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tamsel::BinToCodes(bytes));
    SetBytes(state, bytes.size());
}

// The same listing written with std::to_chars, for comparison.
void BM_ToCharsListing(benchmark::State& state)
{
    const std::string bytes = RandomBytes(state.range(0));
    for (auto _ : state) {
        std::string out;
        out.reserve(bytes.size() * 4);
        char buf[4];
        for (char b : bytes) {
            auto [end, ec] = std::to_chars(buf, buf + 3, static_cast<unsigned char>(b));
            out.append(buf, end);
            out.push_back(' ');
        }
        benchmark::DoNotOptimize(out);
    }
    SetBytes(state, bytes.size());
}

void BM_Memcpy(benchmark::State& state)
{
    const std::string bytes = RandomBytes(state.range(0));
    std::string out(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, bytes.size());
}

} // namespace

BENCHMARK(BM_CodesToBin)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCharsParse)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinToCodes)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsListing)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
