#pragma once
// The plain-text error files of the "Log" folder: one message a line, named
// after their subject and the time of writing ("Log_atualizacao_12_12_2026 165427.txt").
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vbi {

std::filesystem::path logFilePath(const std::filesystem::path& logFolder, const std::string& prefix,
                                  std::chrono::system_clock::time_point when);

// Writes (or overwrites) the file; the folder is not created. Throws
// std::runtime_error when the file cannot be written.
void writeLogFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

}  // namespace vbi
