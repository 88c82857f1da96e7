#pragma once
// An indicator as a widget host reads it: its CADINDICADOR row and the SQL of
// its catalogue query.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "database/executor.hpp"

namespace vbi::widgets {

struct DefinicaoIndicador {
    // Every CADINDICADOR column by name, and QUERY (the CADCONSULTA text);
    // NULL as "".
    std::map<std::string, std::string, std::less<>> colunas;

    std::string valor(std::string_view coluna) const;
    // A flag column holds 1 when on.
    bool ligado(std::string_view coluna) const { return valor(coluna) == "1"; }
    std::string id() const { return valor("ID"); }
    std::string idConsulta() const { return valor("ID_CONSULTA"); }
    std::string tipo() const { return valor("TP_INDICADOR"); }
};

// Every indicator with its query, by ID: read once per page and searched.
std::map<std::string, DefinicaoIndicador> leIndicadores(db::Executor& db);
// One indicator; none when it is gone.
std::optional<DefinicaoIndicador> leIndicador(db::Executor& db, const std::string& id);

}  // namespace vbi::widgets
