/*
 * Builds time-stamped log file names and writes lines into them. The path comes from logFilePath,
 * and then writeLogFile creates or overwrites that file, one line per entry.
 */
#include "base/log_files.hpp"

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace vbi {

std::filesystem::path logFilePath(const std::filesystem::path& logFolder, const std::string& prefix,
                                  std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills this local tm, so threads naming files at once share no static buffer.
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d_%m_%Y %H%M%S", &local);
    return logFolder / (prefix + stamp + ".txt");
}

void writeLogFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) throw std::runtime_error("Não foi possível gravar o arquivo de log '" + file.string() + "'");
    for (const std::string& line : lines) out << line << '\n';
    // The check after flush catches write failures that the check after opening cannot see.
    if (!out.flush()) throw std::runtime_error("Não foi possível gravar o arquivo de log '" + file.string() + "'");
}

}  // namespace vbi
