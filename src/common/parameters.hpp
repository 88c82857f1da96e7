#pragma once
// System parameters and new IDs.
#include <string>

#include "database/executor.hpp"

namespace vbi {

// VALOR of the PARAMETROS_BI row with that key; empty when there is no row or
// no value. Database errors propagate.
std::string retornaParametro(const std::string& chave, db::Executor& db);

// Next value of SEQUENCIA_ID, the one sequence that gives every table its IDs.
long long proximoID(db::Executor& db);

}  // namespace vbi
