#pragma once
// This process's resident memory as the kernel counts it, for the benchmarks
// that weigh what a piece of work adds to it.
#include <fstream>
#include <string>

namespace vbi::bench {

// A "Vm...:" line of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the
// peak); -1 when absent.
inline long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}
inline long residentKb() { return statusKb("VmRSS:"); }
inline long peakKb() { return statusKb("VmHWM:"); }
// The kernel's high-water mark of the resident set starts again from now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace vbi::bench
