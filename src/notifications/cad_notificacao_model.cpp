/*
 * Reads and writes the parts of a notification kept outside its own row: linked queries, their
 * filter values and recipients. The user lists select only key, name and address, and all go
 * through usuarios, which binds the notification ID to :ID of the given SQL. Each write method
 * except excluiDependentes runs inside db_.transaction and draws new IDs from proximoID within it.
 * Each also repeats the notification ID in its conditions, so a link or recipient of another
 * notification is not touched. excluiDependentes works inside the caller's transaction instead,
 * for a notification being deleted.
 */
#include "notifications/cad_notificacao_model.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/text_case.hpp"
#include "common/parameters.hpp"
#include "database/sql_scanner.hpp"

namespace vbi::notifications {
namespace {

db::SqlValue inteiro(long long v) { return db::SqlValue::integer(v); }

// Only the user's key, name and address: USUARIOS also holds passwords.
constexpr const char* kDestinatarios =
    "SELECT DISTINCT U.SEQ_PLA_USUARIO, U.NOME_USUARIO, U.EMAIL "
    "FROM NOTIFICACAO_USER NU, USUARIOS U "
    "WHERE NU.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO AND NU.ID_NOTIFICACAO = :ID "
    "ORDER BY U.NOME_USUARIO, U.SEQ_PLA_USUARIO";
// Every user not yet linked to the notification, whether or not they have a device.
constexpr const char* kDisponiveis =
    "SELECT U.SEQ_PLA_USUARIO, U.NOME_USUARIO, U.EMAIL FROM USUARIOS U "
    "WHERE U.SEQ_PLA_USUARIO NOT IN (SELECT N.SEQ_PLA_USUARIO FROM NOTIFICACAO_USER N WHERE N.ID_NOTIFICACAO = :ID) "
    "ORDER BY U.NOME_USUARIO, U.SEQ_PLA_USUARIO";
// EXISTS instead of a join, so a user with several devices still appears once.
constexpr const char* kComAparelho =
    "SELECT U.SEQ_PLA_USUARIO, U.NOME_USUARIO, U.EMAIL FROM USUARIOS U "
    "WHERE EXISTS (SELECT 1 FROM USER_DEVICE UD WHERE UD.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO) "
    "AND U.SEQ_PLA_USUARIO NOT IN (SELECT N.SEQ_PLA_USUARIO FROM NOTIFICACAO_USER N WHERE N.ID_NOTIFICACAO = :ID) "
    "ORDER BY U.NOME_USUARIO, U.SEQ_PLA_USUARIO";

}  // namespace

std::vector<OpcaoLista> TModelCadNotificacao::consultas() {
    std::vector<OpcaoLista> out;
    // NVL counts a NULL FILTRO as 0, so only rows marked 1 are left out.
    for (const db::Row row : db_.open("SELECT ID, DESCRICAO FROM CADCONSULTA WHERE NVL(FILTRO,0) <> 1 ORDER BY DESCRICAO, ID"))
        out.push_back({row["ID"].str(), row["DESCRICAO"].str()});
    return out;
}

std::vector<VinculoLista> TModelCadNotificacao::vinculos(long long idNotificacao) {
    db::Query q("SELECT NQ.ID, NQ.ID_CONSULTA, C.DESCRICAO FROM NOTIFICACAO_QUERY NQ, CADCONSULTA C "
                "WHERE NQ.ID_CONSULTA = C.ID AND NQ.ID_NOTIFICACAO = :ID ORDER BY NQ.ID");
    q.param("ID", inteiro(idNotificacao));
    std::vector<VinculoLista> out;
    for (const db::Row row : db_.open(q)) out.push_back({row["ID"].asInt(), row["ID_CONSULTA"].asInt(), row["DESCRICAO"].str()});
    return out;
}

std::vector<UsuarioLista> TModelCadNotificacao::usuarios(const std::string& sql, long long idNotificacao) {
    db::Query q(sql);
    q.param("ID", inteiro(idNotificacao));
    std::vector<UsuarioLista> out;
    for (const db::Row row : db_.open(q))
        out.push_back({row["SEQ_PLA_USUARIO"].str(), row["NOME_USUARIO"].str(), row["EMAIL"].str()});
    return out;
}

std::vector<UsuarioLista> TModelCadNotificacao::destinatarios(long long id) { return usuarios(kDestinatarios, id); }
std::vector<UsuarioLista> TModelCadNotificacao::usuariosDisponiveis(long long id) { return usuarios(kDisponiveis, id); }
std::vector<UsuarioLista> TModelCadNotificacao::usuariosComAparelho(long long id) { return usuarios(kComAparelho, id); }

std::vector<OpcaoLista> TModelCadNotificacao::paineis(const std::string& usuario, const std::string& guardado) {
    // Grouped by dashboard, so an option reachable from several menus appears once, under its
    // lowest menu ID and smallest name.
    db::Query q("SELECT MO.ID_DASHBOARD, MIN(MO.NOME_OPCAO) AS NOME_OPCAO, MIN(ME.ID) AS MENU "
                "FROM MENUS ME, MENU_OPCOES MO, MENU_ITENS MI "
                "WHERE ME.ID = MO.ID_MENU AND MO.ID = MI.ID_MENUOPCAO AND MO.ID_DASHBOARD IS NOT NULL "
                "AND MI.SEQ_PLA_USUARIO = :USUARIO "
                "GROUP BY MO.ID_DASHBOARD ORDER BY MENU, NOME_OPCAO");
    q.text("USUARIO", usuario);
    std::vector<OpcaoLista> out;
    for (const db::Row row : db_.open(q)) out.push_back({row["ID_DASHBOARD"].str(), row["NOME_OPCAO"].str()});
    // guardado is the stored choice; it may no longer be among the user's options.
    const bool listado = std::any_of(out.begin(), out.end(), [&](const OpcaoLista& o) { return o.valor == guardado; });
    if (!guardado.empty() && !listado) {
        // An aggregate with no GROUP BY always returns one row, NULL when nothing matches, so
        // front() below always has a row.
        db::Query nome("SELECT MIN(NOME_OPCAO) AS NOME_OPCAO FROM MENU_OPCOES WHERE TO_CHAR(ID_DASHBOARD) = :ID");
        nome.text("ID", guardado);
        const std::string texto = db_.open(nome).front()["NOME_OPCAO"].str();
        // Put first in the list. A stored "42" with no name anywhere shows as "Dashboard 42".
        out.insert(out.begin(), {guardado, texto.empty() ? "Dashboard " + guardado : texto});
    }
    return out;
}

void TModelCadNotificacao::vinculaConsulta(long long idNotificacao, long long idConsulta) {
    db_.transaction([&](db::Executor& tx) {
        db::Query q("INSERT INTO NOTIFICACAO_QUERY (ID, ID_CONSULTA, ID_NOTIFICACAO) VALUES (:ID, :CONSULTA, :NOTIFICACAO)");
        q.param("ID", inteiro(proximoID(tx))).param("CONSULTA", inteiro(idConsulta)).param("NOTIFICACAO", inteiro(idNotificacao));
        tx.execute(q);
    });
}

void TModelCadNotificacao::excluiVinculo(long long idNotificacao, long long idVinculo) {
    db_.transaction([&](db::Executor& tx) {
        // The filters go first, while their link row still exists for the subquery to find. A link
        // of another notification matches nothing in either statement.
        db::Query filtros("DELETE FROM NOTI_QUERY_FILTRO WHERE ID_NOTI_QUERY IN "
                          "(SELECT ID FROM NOTIFICACAO_QUERY WHERE ID = :ID AND ID_NOTIFICACAO = :NOTIFICACAO)");
        filtros.param("ID", inteiro(idVinculo)).param("NOTIFICACAO", inteiro(idNotificacao));
        tx.execute(filtros);
        db::Query vinculo("DELETE FROM NOTIFICACAO_QUERY WHERE ID = :ID AND ID_NOTIFICACAO = :NOTIFICACAO");
        vinculo.param("ID", inteiro(idVinculo)).param("NOTIFICACAO", inteiro(idNotificacao));
        tx.execute(vinculo);
    });
}

void TModelCadNotificacao::adicionaFiltros(long long idNotificacao, long long idVinculo) {
    db_.transaction([&](db::Executor& tx) {
        db::Query le("SELECT C.QUERY FROM NOTIFICACAO_QUERY NQ, CADCONSULTA C "
                     "WHERE NQ.ID_CONSULTA = C.ID AND NQ.ID = :ID AND NQ.ID_NOTIFICACAO = :NOTIFICACAO");
        le.param("ID", inteiro(idVinculo)).param("NOTIFICACAO", inteiro(idNotificacao));
        const db::ResultSet consulta = tx.open(le);
        // A link not found under this notification adds nothing.
        if (consulta.empty()) return;
        const std::string sql = consulta.front()["QUERY"].str();
        for (const db::SqlMarker& p : db::findParameters(sql)) {
            // The composition matches names in any letter case; the row keeps them as written.
            const std::string nome = sql.substr(p.offset + 1, p.length - 1);
            // The existence test ignores case, so DATA and Data share one filter row.
            db::Query existe("SELECT 1 FROM NOTI_QUERY_FILTRO N WHERE N.ID_NOTI_QUERY = :ID AND UPPER(N.MACRO_PARAM) = :NOME");
            existe.param("ID", inteiro(idVinculo)).text("NOME", maiusculas(nome));
            if (!tx.open(existe).empty()) continue;
            // Checked only for names not yet stored. A throw here ends the whole call, so rows
            // inserted earlier in the loop share its all-or-nothing outcome.
            if (nome.size() > kTamanhoParametro)
                throw std::runtime_error("o parâmetro " + nome + " tem mais de " + std::to_string(kTamanhoParametro) + " caracteres");
            db::Query insere("INSERT INTO NOTI_QUERY_FILTRO (ID, ID_NOTI_QUERY, MACRO_PARAM, VALOR) VALUES (:ID, :VINCULO, :NOME, NULL)");
            insere.param("ID", inteiro(proximoID(tx))).param("VINCULO", inteiro(idVinculo)).text("NOME", nome);
            tx.execute(insere);
        }
    });
}

void TModelCadNotificacao::adicionaDestinatarios(long long idNotificacao, const std::vector<std::string>& chaves) {
    db_.transaction([&](db::Executor& tx) {
        for (const std::string& chave : chaves) {
            // The user must exist and must not be a recipient already, whatever list the browser showed.
            db::Query q("INSERT INTO NOTIFICACAO_USER (ID, ID_NOTIFICACAO, SEQ_PLA_USUARIO) "
                        "SELECT :ID, :NOTIFICACAO, U.SEQ_PLA_USUARIO FROM USUARIOS U WHERE U.SEQ_PLA_USUARIO = :USUARIO "
                        "AND NOT EXISTS (SELECT 1 FROM NOTIFICACAO_USER N WHERE N.ID_NOTIFICACAO = :NOTIFICACAO "
                        "AND N.SEQ_PLA_USUARIO = :USUARIO) LIMIT 1");
            // A key with no user, or one already linked, inserts nothing. A key repeated in chaves
            // is caught by NOT EXISTS, because the earlier insert is in the same transaction.
            q.param("ID", inteiro(proximoID(tx))).param("NOTIFICACAO", inteiro(idNotificacao)).text("USUARIO", chave);
            tx.execute(q);
        }
    });
}

void TModelCadNotificacao::removeDestinatarios(long long idNotificacao, const std::vector<std::string>& chaves) {
    db_.transaction([&](db::Executor& tx) {
        for (const std::string& chave : chaves) {
            // A key that is not a recipient deletes nothing.
            db::Query q("DELETE FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = :NOTIFICACAO AND SEQ_PLA_USUARIO = :USUARIO");
            q.param("NOTIFICACAO", inteiro(idNotificacao)).text("USUARIO", chave);
            tx.execute(q);
        }
    });
}

void TModelCadNotificacao::excluiDependentes(db::Executor& tx, long long idNotificacao) {
    // The order matters: filter rows are found through the links, so they must be deleted before
    // the links.
    for (const char* sql : {"DELETE FROM NOTI_QUERY_FILTRO WHERE ID_NOTI_QUERY IN "
                            "(SELECT ID FROM NOTIFICACAO_QUERY WHERE ID_NOTIFICACAO = :ID)",
                            "DELETE FROM NOTIFICACAO_QUERY WHERE ID_NOTIFICACAO = :ID",
                            "DELETE FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = :ID"}) {
        db::Query q(sql);
        q.param("ID", inteiro(idNotificacao));
        tx.execute(q);
    }
}

}  // namespace vbi::notifications
