// Build step: copies the static browser files beside the executable and writes,
// beside each text file, its brotli (.br) and gzip (.gz) forms at the slowest,
// smallest settings, so that the server never compresses a file while a
// browser waits. Only what changed since the last build is copied or compressed.
// Usage: vbi-precompress <source folder> <destination folder>
#include <brotli/encode.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Formats that are not compressed already.
const std::set<std::string> kTextExtensions = {".js", ".css", ".html", ".svg", ".json", ".txt", ".ttf", ".ico"};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& data) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::optional<std::string> brotli(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data())))
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<std::string> gzip(const std::string& data) {
    z_stream stream{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

bool olderThan(const fs::path& file, const fs::path& source) {
    return !fs::exists(file) || fs::last_write_time(file) < fs::last_write_time(source);
}

using Compressor = std::optional<std::string> (*)(const std::string&);

// Writes the compressed forms older than the file. A form is kept only when it
// saves something; a stale one that does not is removed.
void writeCompressed(const fs::path& file) {
    std::optional<std::string> data;
    for (const auto& [extension, compress] : {std::pair<const char*, Compressor>{".br", &brotli}, {".gz", &gzip}}) {
        fs::path packed = file;
        packed += extension;
        if (!olderThan(packed, file)) continue;
        if (!data) data = readFile(file);
        const std::optional<std::string> bytes = compress(*data);
        if (bytes && bytes->size() < data->size())
            writeFile(packed, *bytes);
        else
            fs::remove(packed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source folder> <destination folder>\n", argv[0]);
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path destination = argv[2];
    try {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
            if (!entry.is_regular_file()) continue;
            const fs::path target = destination / fs::relative(entry.path(), source);
            fs::create_directories(target.parent_path());
            if (olderThan(target, entry.path()) || fs::file_size(target) != entry.file_size())
                fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
            if (kTextExtensions.count(target.extension().string())) writeCompressed(target);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vbi-precompress: %s\n", e.what());
        return 1;
    }
    return 0;
}
