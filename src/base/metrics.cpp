/*
 * Keeps one process-wide registry of metric families, each holding counter or histogram series
 * keyed by their label list, and renders it as Prometheus text. Finding or creating a series takes
 * the registry mutex. Updating a series uses only relaxed atomics, so a reference handed out once
 * is updated without locking. exposition walks the families in name order under the same mutex.
 */
#include "base/metrics.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>

namespace vbi::metrics {
namespace {

enum class Kind { Counter, Histogram };

struct Family {
    std::string help;
    Kind kind;
    // Each series is owned here for the whole process, which keeps the references returned by
    // counter and histogram valid.
    std::map<Labels, std::unique_ptr<Counter>> counters;
    std::map<Labels, std::unique_ptr<Histogram>> histograms;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Family> families;
};

Registry& registry() {
    // A function-local static is built on first use, and its initialisation is thread-safe in C++.
    static Registry instance;
    return instance;
}

std::string escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
        // A backslash or quote gets a backslash in front, and a newline becomes the two characters
        // \n: a"b gives a\"b.
        if (c == '\\' || c == '"') out += '\\';
        out += c == '\n' ? 'n' : c;
    }
    return out;
}

std::string labelText(const Labels& labels) {
    if (labels.empty()) return "";
    std::string out = "{";
    // A comma goes only after the first pair, while out is still just "{": method=GET, code=200
    // gives {method="GET",code="200"}.
    for (const auto& [name, value] : labels) out += fmt::format("{}{}=\"{}\"", out.size() > 1 ? "," : "", name, escaped(value));
    return out + "}";
}

Family& family(Registry& r, const std::string& name, const std::string& help, Kind kind) {
    // Only the first registration sets help and kind; later calls with another help text or kind
    // keep the first.
    auto [it, created] = r.families.try_emplace(name);
    if (created) {
        it->second.help = help;
        it->second.kind = kind;
    }
    return it->second;
}

std::string number(double value) { return fmt::format("{}", value); }

}  // namespace

void Histogram::observe(double seconds) {
    // lower_bound finds the first bound not below the value: 0.1 s lands in the 0.1 bucket (index
    // 4), and 100 s lands past every bound in the last bucket.
    const auto bound = std::lower_bound(kBounds.begin(), kBounds.end(), seconds);
    buckets_[static_cast<size_t>(bound - kBounds.begin())].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole microseconds so an integer atomic can add it; negative values add
    // zero, and fractions of a microsecond are dropped.
    sumMicros_.fetch_add(static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e6), std::memory_order_relaxed);
}

std::array<std::uint64_t, Histogram::kBounds.size() + 1> Histogram::cumulative() const {
    std::array<std::uint64_t, kBounds.size() + 1> out{};
    std::uint64_t running = 0;
    // A running total: bucket counts 1, 0, 2 become 1, 1, 3, and the last entry is the count of
    // all observations.
    for (size_t i = 0; i < out.size(); ++i) out[i] = running += buckets_[i].load(std::memory_order_relaxed);
    return out;
}

namespace {

// The series of a family, created on first use with the family.
template <typename Series>
Series& series(std::map<Labels, std::unique_ptr<Series>> Family::*slots, Kind kind, const std::string& name,
               const std::string& help, const Labels& labels) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // operator[] creates an empty slot for new labels. Labels compare as ordered lists, so the
    // same pairs in another order make a separate series.
    std::unique_ptr<Series>& slot = (family(r, name, help, kind).*slots)[labels];
    if (!slot) slot = std::make_unique<Series>();
    return *slot;
}

}  // namespace

Counter& counter(const std::string& name, const std::string& help, const Labels& labels) {
    return series(&Family::counters, Kind::Counter, name, help, labels);
}

Histogram& histogram(const std::string& name, const std::string& help, const Labels& labels) {
    return series(&Family::histograms, Kind::Histogram, name, help, labels);
}

std::string gauge(const std::string& name, const std::string& help, double value, const Labels& labels) {
    // A gauge is not registered; the caller appends this text to the exposition itself.
    return fmt::format("# HELP {0} {1}\n# TYPE {0} gauge\n{0}{2} {3}\n", name, help, labelText(labels), number(value));
}

std::string exposition() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::string out;
    for (const auto& [name, f] : r.families) {
        out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, f.help, name, f.kind == Kind::Counter ? "counter" : "histogram");
        for (const auto& [labels, c] : f.counters) out += fmt::format("{}{} {}\n", name, labelText(labels), c->value());
        for (const auto& [labels, h] : f.histograms) {
            const auto counts = h->cumulative();
            for (size_t i = 0; i < counts.size(); ++i) {
                Labels withLe = labels;
                // Each bucket repeats the series labels plus le set to its bound; the extra last
                // bucket is "+Inf" and equals the _count written below.
                withLe.emplace_back("le", i < Histogram::kBounds.size() ? number(Histogram::kBounds[i]) : "+Inf");
                out += fmt::format("{}_bucket{} {}\n", name, labelText(withLe), counts[i]);
            }
            out += fmt::format("{}_sum{} {}\n{}_count{} {}\n", name, labelText(labels), number(h->sum()), name,
                               labelText(labels), counts.back());
        }
    }
    return out;
}

}  // namespace vbi::metrics
