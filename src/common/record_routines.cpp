#include "common/record_routines.hpp"

#include "common/parameters.hpp"
#include "database/error.hpp"

namespace vbi {

void novoRegistro(QueryTela& query, Alerta&) { query.insere(); }

void editarRegistro(QueryTela& query, Alerta& alerta) {
    if (query.idAtual()) query.edita();
    else alerta.erro("Nenhum registro selecionado!");
}

void salvarRegistro(QueryTela& query, Alerta& alerta, DetalheErro detalhe) {
    if (query.estado() == EstadoRegistro::Navegando) return;
    try {
        query.database().transaction([&](db::Executor& tx) {
            if (query.estado() == EstadoRegistro::Inserindo) query.define("ID", std::to_string(proximoID(tx)));
            query.grava(tx);
        });
        query.abre();
        alerta.sucesso("Registro salvo!");
    } catch (const db::DbError& e) {
        query.cancela();
        alerta.erro(detalhe == DetalheErro::Anexado ? "Erro ao salvar registro! " + std::string(e.what())
                                                    : "Erro ao salvar registro!");
    }
}

void excluir(QueryTela&, Alerta& alerta, const std::string& aoResponder) { alerta.pergunta("Excluir registro?", aoResponder); }

void excluirConfirmado(QueryTela& query, Alerta& alerta, const std::vector<ExclusaoVinculada>& vinculadas) {
    const std::optional<long long> id = query.idAtual();
    if (!id) {
        alerta.erro("Não há registro para excluir!");
        return;
    }
    const std::string* falha = nullptr;
    try {
        query.database().transaction([&](db::Executor& tx) {
            for (const ExclusaoVinculada& v : vinculadas) {
                falha = &v.mensagemErro;
                v.exclui(tx, *id);
            }
            falha = nullptr;
            query.excluiAtual(tx);
        });
        alerta.sucesso("Registro excluido!");
    } catch (const db::DbError&) {
        alerta.erro(falha ? *falha : "Erro ao excluir registro!");
    }
}

}  // namespace vbi
