#pragma once
// One dashboard and everything it needs to run elsewhere, as the text of a
// dashboard file.
#include <optional>
#include <string>

#include "database/executor.hpp"

namespace vbi::transfer {

struct ArquivoPainel {
    std::string descricao;    // the dashboard's, for messages
    std::string nomeArquivo;  // the description with "/" as a blank, plus ".txt"
    std::string texto;
};

// `exportaId`: the file is meant to update the same objects under the same IDs
// (every IDEXPORTA is the row's ID) rather than to create copies (every
// IDEXPORTA "0"). Nothing (nullopt) for a dashboard without widgets, which has
// nothing to show elsewhere. Throws when the dashboard does not exist.
std::optional<ArquivoPainel> exportaPainel(db::Executor& db, long long idDashboard, bool exportaId);

}  // namespace vbi::transfer
