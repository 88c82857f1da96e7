/*
 * Runs an analyst's SQL as a trial, with the logged-in user's default parameter values bound and
 * the row and time limits applied.
 */
#include "designers/query_test_run.hpp"

#include "common/default_parameters.hpp"
#include "common/query_time_limit.hpp"
#include "database/test_run.hpp"

namespace vbi::designers {

db::ResultSet testaSql(web::Context& ctx, const std::string& sql, int linhas) {
    db::Query query(sql);
    aplicaParametrosPadrao(query, ctx.valores().UsuarioLogado);
    return db::executaTeste(ctx.db(), query, {.linhas = linhas, .segundos = tempoLimiteConsulta(ctx.config())});
}

}  // namespace vbi::designers
