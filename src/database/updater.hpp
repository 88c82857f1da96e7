#pragma once
// Brings the schema up to date: an ordered list of numbered steps, each run
// once per database and recorded in ATUALIZADOR_BI.
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::db {

class Atualizador {
public:
    Atualizador(Database& db, std::filesystem::path logFolder);

    // criaControleAtualizacao, every step in ascending order, gravaLogAtualizacao.
    // Throws when ATUALIZADOR_BI cannot be read or the log cannot be written.
    void atualizaBanco();

private:
    Database& db_;
    std::filesystem::path logFolder_;
    std::vector<std::string> logAtualizacao_;
};

}  // namespace vbi::db
