#include "designers/query_test_run.hpp"

#include "common/default_parameters.hpp"
#include "database/test_run.hpp"

namespace vbi::designers {
namespace {

int tempoLimite(const ServerConfig& config) {
    try {
        const int segundos = std::stoi(config.setting("TempoLimiteTesteSQL", "30"));
        return segundos > 0 ? segundos : db::LimitesTeste::kTempoLimitePadrao;
    } catch (const std::exception&) {
        return db::LimitesTeste::kTempoLimitePadrao;
    }
}

}  // namespace

db::ResultSet testaSql(web::Context& ctx, const std::string& sql, int linhas) {
    db::Query query(sql);
    aplicaParametrosPadrao(query, ctx.valores().UsuarioLogado);
    return db::executaTeste(ctx.db(), query, {.linhas = linhas, .segundos = tempoLimite(ctx.config())});
}

}  // namespace vbi::designers
