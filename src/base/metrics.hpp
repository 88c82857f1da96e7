#pragma once
// What the process counts about itself for operators to scrape: counters and
// latency histograms that any layer updates, written out in Prometheus' text
// format by the metrics endpoint. A metric is a family (one name, one help
// text) of series told apart by their labels; a series lives for the whole
// process, so callers may keep the reference they were given.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vbi::metrics {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
public:
    void add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

// Seconds, in the buckets operators of web servers are used to (5 ms to 80 s,
// the longest a request may take).
class Histogram {
public:
    static constexpr std::array<double, 14> kBounds{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 20, 40, 80};

    void observe(double seconds);
    // Cumulative count of observations up to each bound, then all of them.
    std::array<std::uint64_t, kBounds.size() + 1> cumulative() const;
    double sum() const { return static_cast<double>(sumMicros_.load(std::memory_order_relaxed)) / 1e6; }

private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};  // the last one: above every bound
    std::atomic<std::uint64_t> sumMicros_{0};
};

// The series of a family with these labels, created on first use.
Counter& counter(const std::string& name, const std::string& help, const Labels& labels = {});
Histogram& histogram(const std::string& name, const std::string& help, const Labels& labels = {});

// Every family registered so far, in the text exposition format.
std::string exposition();
// One gauge (a value read when scraped) in the same format.
std::string gauge(const std::string& name, const std::string& help, double value, const Labels& labels = {});

}  // namespace vbi::metrics
