/*
 * Carries out a catalogue screen's new, edit, save and delete on a QueryTela and reports each
 * outcome through an Alerta. Save and delete run their database work in one transaction and turn a
 * db::DbError into the screen's fixed message; other exceptions pass through.
 */
#include "common/record_routines.hpp"

#include "common/parameters.hpp"
#include "database/error.hpp"

namespace vbi {

void novoRegistro(QueryTela& query, Alerta&) { query.insere(); }

void editarRegistro(QueryTela& query, Alerta& alerta) {
    if (query.idAtual()) query.edita();
    else alerta.erro("Nenhum registro selecionado!");
}

bool salvarRegistro(QueryTela& query, Alerta& alerta, DetalheErro detalhe) {
    if (query.estado() == EstadoRegistro::Navegando) return false;
    try {
        query.database().transaction([&](db::Executor& tx) {
            // The ID is drawn on the transaction's executor, inside the transaction, before the
            // row is written.
            if (query.estado() == EstadoRegistro::Inserindo) query.define("ID", std::to_string(proximoID(tx)));
            query.grava(tx);
        });
        // The query is reopened only after the transaction has returned.
        query.abre();
        alerta.sucesso("Registro salvo!");
        return true;
    } catch (const db::DbError& e) {
        query.cancela();
        alerta.erro(detalhe == DetalheErro::Anexado ? "Erro ao salvar registro! " + std::string(e.what())
                                                    : "Erro ao salvar registro!");
        return false;
    }
}

void excluir(QueryTela&, Alerta& alerta, const std::string& aoResponder) { alerta.pergunta("Excluir registro?", aoResponder); }

void excluirConfirmado(QueryTela& query, Alerta& alerta, const std::vector<ExclusaoVinculada>& vinculadas) {
    const std::optional<long long> id = query.idAtual();
    if (!id) {
        alerta.erro("Não há registro para excluir!");
        return;
    }
    excluirConfirmado(query, alerta, *id, vinculadas);
}

bool excluirConfirmado(QueryTela& query, Alerta& alerta, long long id, const std::vector<ExclusaoVinculada>& vinculadas) {
    // Points at the message of the step under way, so the catch can name which linked delete
    // failed; it is cleared before the row itself is deleted, so a failure there gives the generic
    // message.
    const std::string* falha = nullptr;
    try {
        query.database().transaction([&](db::Executor& tx) {
            for (const ExclusaoVinculada& v : vinculadas) {
                falha = &v.mensagemErro;
                v.exclui(tx, id);
            }
            falha = nullptr;
            query.exclui(tx, id);
        });
        alerta.sucesso("Registro excluido!");
        return true;
    } catch (const db::DbError&) {
        alerta.erro(falha ? *falha : "Erro ao excluir registro!");
        return false;
    }
}

}  // namespace vbi
