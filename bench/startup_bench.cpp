// The schema update of a start on an up-to-date schema, against the first start
// on an empty one. Each first start gets its own fresh database; the up-to-date
// start is repeated on the last of them. Prints medians and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database/updater.hpp"
#include "support/test_database.hpp"

namespace {

constexpr int kRounds = 5;

double runMs(vbi::test::TestDatabase& database) {
    // Nothing fails on these databases, so the log folder is never written.
    const std::filesystem::path logFolder = std::filesystem::temp_directory_path();
    const auto start = std::chrono::steady_clock::now();
    vbi::db::Atualizador(database.db(), logFolder).atualizaBanco();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    std::vector<double> firstStarts;
    std::vector<double> upToDateStarts;
    for (int round = 0; round < kRounds; ++round) {
        vbi::test::TestDatabase database("bench_startup_" + std::to_string(round));
        database.db().open("SELECT 1");  // the connection is opened before timing, as at a real start
        firstStarts.push_back(runMs(database));
        for (int again = 0; again < kRounds; ++again) upToDateStarts.push_back(runMs(database));
    }
    const double first = median(firstStarts);
    const double upToDate = median(upToDateStarts);
    std::printf("first start on an empty schema:   %8.2f ms (median of %d)\n", first, kRounds);
    std::printf("start on an up-to-date schema:    %8.2f ms (median of %d)\n", upToDate, kRounds * kRounds);
    std::printf("up-to-date / first start ratio:   %8.3f\n", upToDate / first);
}
