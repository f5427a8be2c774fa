#pragma once
// For the programs that measure by hand: the time a call takes and the
// median of several, how loaded the machine was, and the memory taken.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

// The load average of the machine ("1.23 0.98 0.75"), as the kernel tells
// it; under Wine the host's file is reached through its drive Z:.
inline std::string LoadAverage()
{
#ifdef _WIN32
    std::FILE* file = std::fopen("Z:\\proc\\loadavg", "r");
#else
    std::FILE* file = std::fopen("/proc/loadavg", "r");
#endif
    if (file == nullptr)
        return "unknown";
    double one = 0, five = 0, fifteen = 0;
    const bool read = std::fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) == 3;
    std::fclose(file);
    if (!read)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// A field of this process's status ("VmRSS:", "VmHWM:"), in KiB; 0 where
// there is none.
inline long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

} // namespace tamsel::timing
