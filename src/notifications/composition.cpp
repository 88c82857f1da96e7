/*
 * Builds what a notification sends from the queries linked to it: the address list, the e-mail
 * body for all recipients or for one address, and the mobile text. Each builder lists the links
 * with vinculosNotificacao and runs each linked query through abreConsultaVinculada. That function
 * binds the stored filter values and runs the query read-only under the given time limit. The
 * template helpers fill in text from a result set, and guarded rethrows failures with a fixed
 * prefix naming the routine.
 */
#include "notifications/composition.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/brazilian_format.hpp"
#include "base/text_case.hpp"
#include "database/read_only_run.hpp"
#include "notifications/template_text.hpp"

namespace vbi::notifications {
namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) { return maiusculas(a) == maiusculas(b); }

// Runs `step`, turning any failure into `prefix` + message (+ `suffix`).
template <typename Step>
auto guarded(const std::string& prefix, const std::string& suffix, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::exception& e) {
        // For example, kErroLista with the message "timeout" and the suffix "'" gives "Erro na
        // rotina monta lista de emails: 'timeout'".
        throw std::runtime_error(prefix + e.what() + suffix);
    }
}

const std::string kErroLista = "Erro na rotina monta lista de emails: '";
const std::string kErroCorpo = "Erro no loop que monta o corpo do email: '";
const std::string kErroMobile = "Erro ao enviar notificacao: ";

// Reads the column EMAIL by name, so every query used for addresses must return one.
std::string emailDaLinha(const db::ResultSet& rs, int row) { return rs.row(row)["EMAIL"].str(); }

// The type word the query catalogue gives a result column; empty when none.
std::string tipoCampo(db::Database& db, long long idConsulta, const std::string& coluna) {
    try {
        db::Query q("SELECT TIPO_CAMPO FROM CONSULTACAMPO C WHERE C.ID_CONSULTA = :ID AND CAMPO = :CAMPO");
        q.param("ID", db::SqlValue::integer(idConsulta)).text("CAMPO", coluna);
        const db::ResultSet t = db.open(q);
        // A column missing from the catalogue gets an empty type and is later formatted as text.
        return t.empty() ? std::string() : t.front()["TIPO_CAMPO"].str();
    } catch (const std::exception&) {
        // Any catalogue failure is replaced by this fixed text, and the original message is lost.
        throw std::runtime_error("Erro ao montar corpo da notificao mobile");
    }
}

}  // namespace

std::vector<VinculoConsulta> vinculosNotificacao(db::Database& db, long long idNotificacao) {
    db::Query q("SELECT * FROM NOTIFICACAO_QUERY C WHERE C.ID_NOTIFICACAO = :ID");
    q.param("ID", db::SqlValue::integer(idNotificacao));
    std::vector<VinculoConsulta> links;
    for (const db::Row row : db.open(q)) links.push_back({row["ID"].asInt(), row["ID_CONSULTA"].asInt()});
    return links;
}

db::ResultSet abreConsultaVinculada(db::Database& db, const VinculoConsulta& vinculo, int tempoLimite) {
    db::Query texto("SELECT * FROM CADCONSULTA C WHERE C.ID = :ID");
    texto.param("ID", db::SqlValue::integer(vinculo.idConsulta));
    const db::ResultSet catalogo = db.open(texto);
    if (catalogo.empty())
        throw std::runtime_error("Consulta " + std::to_string(vinculo.idConsulta) + " não encontrada");

    db::Query consulta(catalogo.front()["QUERY"].str());
    db::Query filtros("SELECT * FROM NOTI_QUERY_FILTRO N WHERE N.ID_NOTI_QUERY = :ID");
    filtros.param("ID", db::SqlValue::integer(vinculo.id));
    const db::ResultSet valores = db.open(filtros);
    // A parameter gets a value when some filter row's MACRO_PARAM, uppercased, equals its name;
    // parameters with no such row get no value here.
    for (const std::string& parametro : consulta.paramNames())
        for (const db::Row filtro : valores)
            if (maiusculas(filtro["MACRO_PARAM"].str()) == parametro) consulta.text(parametro, filtro["VALOR"].str());
    return db::executaLeitura(db, consulta, tempoLimite, db::Destino::Leitura);
}

std::string montaListaEmails(db::Database& db, long long idNotificacao, int tempoLimite) {
    return guarded(kErroLista, "'", [&] {
        db::Query notificacao("SELECT USER_DEST FROM NOTIFICACAO WHERE ID = :ID");
        notificacao.param("ID", db::SqlValue::integer(idNotificacao));
        const db::ResultSet n = db.open(notificacao);
        // USER_DEST = 1 takes the linked users as recipients. Any other value, or no notification
        // row, takes the addresses from the linked queries.
        const bool usuarios = !n.empty() && n.front()["USER_DEST"].asInt() == 1;

        std::vector<std::string> itens;
        if (usuarios) {
            db::Query q(" SELECT NU.*, U.NOME_USUARIO, U.EMAIL "
                        " FROM NOTIFICACAO_USER NU, USUARIOS U "
                        " WHERE NU.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO "
                        " AND ID_NOTIFICACAO = :ID");
            q.param("ID", db::SqlValue::integer(idNotificacao));
            for (const db::Row row : db.open(q)) {
                const std::string usuario = row["SEQ_PLA_USUARIO"].str();
                // Compares only with the last key added.
                if (itens.empty() || itens.back() != usuario) itens.push_back(usuario);
            }
        } else {
            for (const VinculoConsulta& vinculo : vinculosNotificacao(db, idNotificacao)) {
                const db::ResultSet rs = abreConsultaVinculada(db, vinculo, tempoLimite);
                for (int r = 0; r < rs.size(); ++r) {
                    const std::string email = emailDaLinha(rs, r);
                    // A row without an address names no recipient.
                    if (email.empty()) continue;
                    const auto known = [&](const std::string& item) { return sameIgnoringCase(item, email); };
                    // Case is ignored but the first spelling is kept: "A@x" followed by "a@x"
                    // yields just "A@x".
                    if (std::none_of(itens.begin(), itens.end(), known)) itens.push_back(email);
                }
            }
        }
        std::string lista;
        // Joined with commas and no spaces, as in "a@x,b@y"; the list is empty when there are no
        // items.
        for (const std::string& item : itens) lista += (lista.empty() ? "" : ",") + item;
        return lista;
    });
}

std::string montaCorpoEmail(db::Database& db, long long idNotificacao, const std::string& modelo, int tempoLimite) {
    std::string texto = modelo;
    std::string resultado;
    for (const VinculoConsulta& vinculo : vinculosNotificacao(db, idNotificacao)) {
        const db::ResultSet rs = abreConsultaVinculada(db, vinculo, tempoLimite);
        // A link whose query returns no rows clears the result, while the text built so far stays
        // in texto for the next link.
        if (rs.empty()) {
            resultado.clear();
            continue;
        }
        texto = guarded(kErroCorpo, "'", [&] {
            bool replaced = false;
            // The values are filled from the last row.
            std::string filled = preencheValores(texto, vinculo.idConsulta, rs, rs.size() - 1, replaced);
            const std::string corpo = corpoLoop(filled, vinculo.idConsulta, false);
            // The template has no loop section, so the filled text is this link's body.
            if (corpo.empty()) return filled;
            std::string expansao;
            for (int r = 0; r < rs.size(); ++r) expansao += copiaLoop(corpo, rs, r);
            // The loop section is replaced by one copy per row, in row order.
            return substituiTodos(filled, corpo, expansao);
        });
        resultado = texto;
    }
    return resultado;
}

std::string montaCorpoEmailEndereco(db::Database& db, long long idNotificacao, const std::string& modelo,
                                    const std::string& endereco, int tempoLimite) {
    std::string texto = modelo;
    std::string resultado;
    for (const VinculoConsulta& vinculo : vinculosNotificacao(db, idNotificacao)) {
        const bool composed = guarded(kErroCorpo, "'", [&] {
            const db::ResultSet rs = abreConsultaVinculada(db, vinculo, tempoLimite);
            std::vector<int> linhas;
            for (int r = 0; r < rs.size(); ++r)
                if (emailDaLinha(rs, r) == endereco) linhas.push_back(r);
            if (linhas.empty()) return false;

            bool replaced = false;
            const std::string s = preencheValores(texto, vinculo.idConsulta, rs, linhas.front(), replaced);
            // No value placeholder of this query was replaced, so this link composes nothing and
            // the result is cleared.
            if (!replaced) return false;
            const std::string corpo = corpoLoop(s, vinculo.idConsulta, true);
            std::string expansao;
            for (int r : linhas) expansao += copiaLoop(corpo, rs, r);
            texto = substituiTodos(s, corpo, expansao);
            return true;
        });
        // Only the last link decides: when it composes nothing, the result is empty even if
        // earlier links composed text.
        if (composed) resultado = texto;
        else resultado.clear();
    }
    return resultado;
}

std::string montaCorpoMobile(db::Database& db, long long idNotificacao, const std::string& modelo, int tempoLimite) {
    return guarded(kErroMobile, "", [&] {
        std::string resultado;
        for (const VinculoConsulta& vinculo : vinculosNotificacao(db, idNotificacao)) {
            const db::ResultSet rs = abreConsultaVinculada(db, vinculo, tempoLimite);
            // Zero rows fail just as more than one do.
            if (rs.size() != 1) throw std::runtime_error("Consulta só pode retornar um registro");
            for (size_t col = 0; col < rs.columns().size(); ++col) {
                const std::string& coluna = rs.columns()[col].name;
                const std::string placeholder = marcadorValor(vinculo.idConsulta, coluna);
                // Searched in the template as given, so only placeholders the template contains
                // are replaced.
                if (modelo.find(placeholder) == std::string::npos) continue;
                const std::string tipo = tipoCampo(db, vinculo.idConsulta, coluna);
                const db::Field campo = rs.row(0)[static_cast<int>(col)];
                // NUMERO, in any letter case, gives two decimals through numeroDuasCasas; any
                // other type goes through textoCampo.
                const std::string valor = maiusculas(tipo) == "NUMERO" ? numeroDuasCasas(campo.asDouble()) : textoCampo(campo);
                // The first replacement starts from the template, so when nothing is replaced the
                // result stays empty.
                resultado = substituiTodos(resultado.empty() ? modelo : resultado, placeholder, valor);
            }
        }
        return resultado;
    });
}

}  // namespace vbi::notifications
