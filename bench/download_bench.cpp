// A 200 MB download sent as the server's download route sends it (streamed
// from disk) against the same file copied into memory first: the peak
// resident memory each adds to the process, as a fraction of the file's size
// (goal: streamed, a small fraction; never a multiple of the file).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <string>
#include <thread>

#include "process_memory.hpp"
#include "web/download_stream.hpp"

namespace {

using vbi::bench::peakKb;
using vbi::bench::residentKb;
using vbi::bench::resetPeak;

constexpr size_t kFileMb = 200;

void writeFile(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(1024 * 1024, 'x');
    for (size_t i = 0; i < kFileMb; ++i) out << block;
}

// Fetches the route, counting the bytes as they arrive: the client keeps none.
double addedPerFileSize(int port, const char* path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);  // copying 200 MB first may take a while on a busy machine
    size_t bytes = 0;
    resetPeak();
    const long before = residentKb();
    const httplib::Result result = client.Get(path, [&](const char*, size_t length) {
        bytes += length;
        return true;
    });
    if (!result) std::printf("(%s: %s)\n", path, httplib::to_string(result.error()).c_str());
    else if (result->status != 200) std::printf("(%s: status %d)\n", path, result->status);
    const long added = peakKb() - before;
    if (bytes != kFileMb * 1024 * 1024) std::printf("(short download: %zu bytes)\n", bytes);
    return static_cast<double>(added) / (kFileMb * 1024.0);
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vbi-download-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "export.xls";

    httplib::Server http;
    http.Get("/streamed", [&](const httplib::Request&, httplib::Response& res) {
        vbi::web::streamDownload(file, "Export.xls", "application/vnd.ms-excel", res);
    });
    http.Get("/copied", [&](const httplib::Request&, httplib::Response& res) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        res.set_content(data.str(), "application/vnd.ms-excel");
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread server([&] { http.listen_after_bind(); });

    writeFile(file);
    const double streamed = addedPerFileSize(port, "/streamed");
    writeFile(file);
    const double copied = addedPerFileSize(port, "/copied");
    std::printf("a %zu MB download: peak resident memory added / file size: streamed %.3f, copied into memory %.2f\n", kFileMb,
                streamed, copied);

    http.stop();
    server.join();
    std::filesystem::remove_all(folder);
}
