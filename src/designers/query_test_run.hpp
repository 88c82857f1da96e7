#pragma once
// How the query screens try an analyst's SQL: parameters with their neutral
// values, a read-only transaction rolled back, the time-out of CONFIG.INI.
#include <string>

#include "database/result_set.hpp"
#include "web/context.hpp"

namespace vbi::designers {

// At most `linhas` rows of the SQL as written (0: only its columns).
db::ResultSet testaSql(web::Context& ctx, const std::string& sql, int linhas);

}  // namespace vbi::designers
