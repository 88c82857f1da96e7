#include "database/updater.hpp"

namespace vbi::db {

Atualizador::Atualizador(Database& db, std::filesystem::path logFolder) : db_(db), logFolder_(std::move(logFolder)) {}

void Atualizador::atualizaBanco() {}

}  // namespace vbi::db
