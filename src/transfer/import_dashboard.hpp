#pragma once
// A dashboard file read into this installation: in place (every object whose
// IDEXPORTA names a row here updates that row) or as a copy under new IDs,
// every reference translated to the copies. All of it is one transaction.
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::transfer {

struct ResultadoImportacao {
    bool criou = false;              // a copy: the new dashboard
    long long idDashboard = 0;
    std::string nomeDashboard;
    // In place: what was updated, what was not found. A copy: the places of
    // cards the file lacks, left out.
    std::vector<std::string> relato;
};

// `novoNome`: when not empty, the name of a dashboard the import creates.
// Throws with the failing step's message; then nothing of the file is written.
ResultadoImportacao importaPainel(db::Database& db, const std::string& usuario, const std::string& texto,
                                  const std::string& novoNome);

}  // namespace vbi::transfer
