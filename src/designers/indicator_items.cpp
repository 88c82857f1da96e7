/*
 * Reads and writes the items an indicator shows as series or groups by, and the ranges attached to
 * series items. colunaDoPapel picks the flag column a role uses, and that name is spliced into the
 * SQL; the IDs are always bound as parameters. Deletions remove the ranges before their items, and
 * range writes take fresh IDs from proximoID.
 */
#include "designers/indicator_items.hpp"

#include "common/parameters.hpp"
#include "database/error.hpp"

namespace vbi::designers {
namespace {

// Only these two fixed names reach the SQL text, since the role is an enum.
std::string colunaDoPapel(Papel papel) { return papel == Papel::Serie ? "SERIE" : "AGRUPADOR"; }

// An item whose column is still a field of its indicator's query.
constexpr const char* kColunaNaConsulta =
    "EXISTS (SELECT 1 FROM CADINDICADOR C, CONSULTACAMPO CC WHERE C.ID = CADINDICADOR_ITENS.ID_INDICADOR"
    " AND CC.ID_CONSULTA = C.ID_CONSULTA AND CC.CAMPO = CADINDICADOR_ITENS.CAMPO)";

}  // namespace

// The join with CONSULTACAMPO drops items whose column is no longer a field of the indicator's
// query.
db::ResultSet itensDoIndicador(db::Executor& db, const std::string& idIndicador, Papel papel) {
    db::Query q("SELECT CI.*, CC.DESC_CAMPO FROM CADINDICADOR_ITENS CI, CONSULTACAMPO CC, CADINDICADOR C"
                " WHERE CI.ID_INDICADOR = C.ID AND C.ID_CONSULTA = CC.ID_CONSULTA AND CI.CAMPO = CC.CAMPO"
                " AND CI." + colunaDoPapel(papel) + " = 1 AND CI.ID_INDICADOR = :ID ORDER BY CI.ID_ORDENACAO, CI.ID");
    q.text("ID", idIndicador);
    return db.open(q);
}

void adicionaItens(db::Executor& db, const std::string& idIndicador, Papel papel, const std::vector<std::string>& campos) {
    const std::string coluna = colunaDoPapel(papel);
    db::Query maior("SELECT COALESCE(MAX(ID_ORDENACAO), 0) AS MAIOR FROM CADINDICADOR_ITENS WHERE ID_INDICADOR = :ID AND " +
                    coluna + " = 1");
    maior.text("ID", idIndicador);
    // COALESCE gives 0 for a role with no items; with a highest position of 30, columns A and B
    // land at 40 and 50.
    long long posicao = db.open(maior).front()["MAIOR"].asInt();
    for (const std::string& campo : campos) {
        posicao += 10;
        db::Query insere("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, " + coluna +
                         ", ID_ORDENACAO) VALUES (:ID, :ID_INDICADOR, :CAMPO, 1, :ORDEM)");
        insere.param("ID", db::SqlValue::integer(proximoID(db)))
            .text("ID_INDICADOR", idIndicador)
            .text("CAMPO", campo)
            .param("ORDEM", db::SqlValue::integer(posicao));
        db.execute(insere);
    }
}

ListaOrdenada listaDeSeries(const std::string& idIndicador) {
    // The extra condition keeps series whose column left the query out of the renumbering, so
    // those keep their positions.
    return {"CADINDICADOR_ITENS", "ID_INDICADOR", idIndicador, std::string("SERIE = 1 AND ") + kColunaNaConsulta};
}

bool excluiItem(db::Executor& db, const std::string& idIndicador, long long idItem) {
    // The subquery ties the item to the indicator, so an item ID of another indicator deletes no
    // ranges, and the item delete below matches nothing.
    db::Query faixas("DELETE FROM IND_ITENS_PARAM WHERE ID_IND_ITENS IN"
                     " (SELECT ID FROM CADINDICADOR_ITENS WHERE ID = :ITEM AND ID_INDICADOR = :ID)");
    faixas.param("ITEM", db::SqlValue::integer(idItem)).text("ID", idIndicador);
    db.execute(faixas);
    db::Query item("DELETE FROM CADINDICADOR_ITENS WHERE ID = :ITEM AND ID_INDICADOR = :ID");
    item.param("ITEM", db::SqlValue::integer(idItem)).text("ID", idIndicador);
    return db.execute(item) > 0;
}

void excluiItensIndicador(db::Executor& db, const std::string& idIndicador, Papel papel) {
    const std::string doPapel = "SELECT ID FROM CADINDICADOR_ITENS WHERE ID_INDICADOR = :ID AND " + colunaDoPapel(papel) + " = 1";
    // The order matters: the range delete and the grouping update both select through doPapel,
    // which finds nothing once the items themselves are gone.
    try {
        db::Query faixas("DELETE FROM IND_ITENS_PARAM WHERE ID_IND_ITENS IN (" + doPapel + ")");
        faixas.text("ID", idIndicador);
        db.execute(faixas);
        // Grouping is switched off only when the role had at least one item, whichever role is
        // being cleared.
        db::Query agrupamento("UPDATE CADINDICADOR SET AGRUP_TABELA = 0, AGRUP_CAMPO_TABELA = NULL"
                              " WHERE ID = :ID AND AGRUP_TABELA = 1 AND EXISTS (" + doPapel + ")");
        agrupamento.text("ID", idIndicador);
        db.execute(agrupamento);
        db::Query itens("DELETE FROM CADINDICADOR_ITENS WHERE ID IN (" + doPapel + ")");
        itens.text("ID", idIndicador);
        db.execute(itens);
    } catch (const db::DbError& erro) {
        // The new error keeps the database's SQLSTATE along with the prefixed message.
        throw db::DbError("Erro ao excluir campos do indicador: " + std::string(erro.what()), erro.sqlstate());
    }
}

db::ResultSet faixasDoItem(db::Executor& db, long long idItem) {
    db::Query q("SELECT * FROM IND_ITENS_PARAM WHERE ID_IND_ITENS = :ITEM ORDER BY VALOR_INI, ID");
    q.param("ITEM", db::SqlValue::integer(idItem));
    return db.open(q);
}

long long gravaFaixa(db::Executor& db, long long idItem, std::optional<long long> substituida, const Faixa& faixa) {
    // The new ID is drawn before the statement runs, on both the insert and the update path.
    const long long id = proximoID(db);
    // An edit rewrites the row's ID in place; the item ID in the WHERE clause stops a range of
    // another item from being replaced.
    db::Query q(substituida ? "UPDATE IND_ITENS_PARAM SET ID = :ID, TIPO = :TIPO, NEGRITO = :NEGRITO, COR_FAIXA = :COR,"
                              " IMG_FAIXA = :IMG, VALOR_INI = :INI, VALOR_FIM = :FIM, TXT_IGUAL = :TXT"
                              " WHERE ID = :ANTERIOR AND ID_IND_ITENS = :ITEM"
                            : "INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, IMG_FAIXA, VALOR_INI,"
                              " VALOR_FIM, TXT_IGUAL) VALUES (:ID, :ITEM, :TIPO, :NEGRITO, :COR, :IMG, :INI, :FIM, :TXT)");
    q.param("ID", db::SqlValue::integer(id))
        .param("ITEM", db::SqlValue::integer(idItem))
        .text("TIPO", faixa.tipo)
        .param("NEGRITO", db::SqlValue::integer(faixa.negrito ? 1 : 0))
        .text("COR", faixa.cor)
        .text("IMG", faixa.imagem)
        .text("INI", faixa.valorIni)
        .text("FIM", faixa.valorFim)
        .text("TXT", faixa.txtIgual);
    if (substituida) q.param("ANTERIOR", db::SqlValue::integer(*substituida));
    // Zero affected rows means the replaced range is absent or belongs to another item; the error
    // carries SQLSTATE 02000, no data.
    if (db.execute(q) == 0) throw db::DbError("faixa não encontrada", "02000");
    return id;
}

void excluiFaixa(db::Executor& db, long long idItem, long long idFaixa) {
    // A missing range, or one of another item, deletes nothing and raises no error.
    db::Query q("DELETE FROM IND_ITENS_PARAM WHERE ID = :ID AND ID_IND_ITENS = :ITEM");
    q.param("ID", db::SqlValue::integer(idFaixa)).param("ITEM", db::SqlValue::integer(idItem));
    db.execute(q);
}

}  // namespace vbi::designers
