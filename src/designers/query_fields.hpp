#pragma once
// The result columns of a catalogue query (CONSULTACAMPO): their label, type
// word and display order.
#include <string>
#include <vector>

#include "database/executor.hpp"

namespace vbi::designers {

// The type words the query editor offers.
inline const std::vector<std::string> kTiposCampo = {"texto", "inteiro", "numero", "data"};

// The rows of one query, in display order.
db::ResultSet camposDaConsulta(db::Executor& db, const std::string& idConsulta);

// Adds one row per column not listed yet, in the order given: a fresh ID, the
// name as label, no type, and ID_ORDENACAO after the rows already there
// ((existing + 1) * 10, then + 10). Existing rows stay as they are.
void adicionaCampos(db::Executor& db, const std::string& idConsulta, const std::vector<std::string>& colunas);

}  // namespace vbi::designers
