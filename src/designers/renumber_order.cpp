/*
 * Moves one row of an ordered list to a new place, then rewrites the positions of the whole list
 * as 10, 20, 30 and so on, in the resulting order.
 */
#include "designers/renumber_order.hpp"

#include <fmt/format.h>
#include <vector>

namespace vbi::designers {
namespace {

void gravaOrdem(db::Executor& db, const std::string& tabela, long long id, long long ordem) {
    db::Query q(fmt::format("UPDATE {} SET ID_ORDENACAO = :ORDEM WHERE ID = :ID", tabela));
    q.param("ORDEM", db::SqlValue::integer(ordem)).param("ID", db::SqlValue::integer(id));
    db.execute(q);
}

}  // namespace

void renumeraOrdenacao(db::Executor& db, const ListaOrdenada& lista, long long idMovido, int posicao) {
    const std::string condicao = lista.condicao.empty() ? "" : " AND (" + lista.condicao + ")";
    db::Query atual(fmt::format("SELECT ID_ORDENACAO FROM {} WHERE ID = :ID AND {} = :PAI{}", lista.tabela, lista.colunaPai, condicao));
    atual.param("ID", db::SqlValue::integer(idMovido)).text("PAI", lista.idPai);
    const db::ResultSet antes = db.open(atual);
    // A row outside the list, or one failing its condition, changes nothing.
    if (antes.empty()) return;
    const long long ordemAnterior = antes.front()["ID_ORDENACAO"].asInt();
    // The +2 sorts the moved row just after the one at posicao*10: siblings at 10, 20, 30, 40,
    // with 10 moved to posicao 3, give 20, 30, 32, 40, then 10, 20, 30, 40 with the moved row
    // third.
    const long long novaOrdem = posicao * 10LL + 2;
    gravaOrdem(db, lista.tabela, idMovido, novaOrdem);

    db::Query irmaos(fmt::format("SELECT ID FROM {} WHERE {} = :PAI{} ORDER BY ID_ORDENACAO, ID", lista.tabela, lista.colunaPai, condicao));
    irmaos.text("PAI", lista.idPai);
    std::vector<long long> ids;
    for (const db::Row row : db.open(irmaos)) ids.push_back(row["ID"].asInt());
    const long long total = static_cast<long long>(ids.size());
    // Both branches write the same values; they differ only in whether the updates run from the
    // end or from the start.
    if (posicao * 10LL < ordemAnterior) {
        for (long long i = total - 1; i >= 0; --i) gravaOrdem(db, lista.tabela, ids[i], (i + 1) * 10);
    } else {
        for (long long i = 0; i < total; ++i) gravaOrdem(db, lista.tabela, ids[i], (i + 1) * 10);
    }
}

}  // namespace vbi::designers
