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
        if (query.estado() == EstadoRegistro::Inserindo) query.define("ID", std::to_string(proximoID(query.database())));
        query.grava();
        alerta.sucesso("Registro salvo!");
    } catch (const db::DbError& e) {
        query.cancela();
        alerta.erro(detalhe == DetalheErro::Anexado ? "Erro ao salvar registro! " + std::string(e.what())
                                                    : "Erro ao salvar registro!");
    }
}

void excluir(QueryTela&, Alerta& alerta, const std::string& aoResponder) { alerta.pergunta("Excluir registro?", aoResponder); }

void excluirConfirmado(QueryTela& query, Alerta& alerta) {
    if (!query.idAtual()) {
        alerta.erro("Não há registro para excluir!");
        return;
    }
    try {
        query.excluiAtual();
        alerta.sucesso("Registro excluido!");
    } catch (const db::DbError&) {
        alerta.erro("Erro ao excluir registro!");
    }
}

}  // namespace vbi
