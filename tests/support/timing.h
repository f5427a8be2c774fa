#pragma once
// For the programs that measure by hand: the time a call takes and the
// median of several.

#include <algorithm>
#include <chrono>
#include <vector>

namespace tamsel::timing {

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double Millis(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace tamsel::timing
