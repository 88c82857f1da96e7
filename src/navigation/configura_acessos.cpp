/*
 * Lets the user of this screen pick a user and move menu options between two lists. The available
 * list holds MENU_OPCOES rows not yet in that user's MENU_ITENS; the granted list holds the user's
 * MENU_ITENS rows. render sends every option with no user chosen. usuarioEscolhido checks that the
 * user exists, and enviaListas resends both lists, recording in disponiveis_ and liberadas_ each
 * ID the browser was shown. libera and retira accept only IDs from those maps, write in one
 * transaction, and resend the lists whether the write succeeded or failed. recarregaMenu rebuilds
 * the menu of every main window in this session.
 */
#include "navigation/configura_acessos.hpp"

#include <fmt/format.h>
#include <sstream>

#include "common/parameters.hpp"
#include "database/error.hpp"
#include "navigation/favorites.hpp"
#include "navigation/main_window.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::nav {
namespace {

// Key, login and name only: the rest of a user's row (the password above all)
// has no business in the browser.
nlohmann::json usuarios(db::Database& db) {
    nlohmann::json lista = nlohmann::json::array();
    for (const db::Row row : db.open(db::Query("SELECT SEQ_PLA_USUARIO, APELIDO, NOME_USUARIO FROM USUARIOS ORDER BY APELIDO")))
        lista.push_back({{"chave", row["SEQ_PLA_USUARIO"].str()},
                         {"apelido", row["APELIDO"].str()},
                         {"nome", row["NOME_USUARIO"].str()}});
    return lista;
}

// One list's rows for the browser; `mostradas` remembers the IDs it was sent.
nlohmann::json linhas(const db::ResultSet& rs, std::map<std::string, long long>& mostradas) {
    // The map is cleared first, so IDs from a list shown earlier are no longer accepted.
    mostradas.clear();
    nlohmann::json lista = nlohmann::json::array();
    for (const db::Row row : rs) {
        const long long id = row["ID"].asInt();
        // The key is the decimal text the browser sends back: ID 17 is stored as "17" → 17, so
        // only an exact string match is accepted.
        mostradas[std::to_string(id)] = id;
        lista.push_back({{"id", std::to_string(id)}, {"opcao", row["NOME_OPCAO"].str()}, {"menu", row["NOME_MENU"].str()}});
    }
    return lista;
}

}  // namespace

TfmConfiguraAcessos::TfmConfiguraAcessos() {
    on("usuarioEscolhido", &TfmConfiguraAcessos::usuarioEscolhido);
    on("libera", &TfmConfiguraAcessos::libera);
    on("retira", &TfmConfiguraAcessos::retira);
    on("recarregaMenu", &TfmConfiguraAcessos::recarregaMenu);
}

// Before a user is chosen the screen shows every option, none granted; the
// lists stay disabled until then.
std::string TfmConfiguraAcessos::render(web::Context& ctx) {
    // Each render resets the chosen user and the granted IDs, so libera and retira refuse until a
    // user is chosen again. disponiveis_ is refilled below with every option.
    usuario_.clear();
    liberadas_.clear();
    // The menu beside each caption tells the "Dashboards" catalogue option
    // from a dashboard of that name.
    const nlohmann::json todas = linhas(ctx.db().open(db::Query(
        "SELECT MO.ID, MO.NOME_OPCAO, ME.NOME_MENU FROM MENU_OPCOES MO JOIN MENUS ME ON ME.ID = MO.ID_MENU "
        "ORDER BY ME.ID, MO.NOME_OPCAO, MO.ID")), disponiveis_);
    web::TemplateData data;
    data.set("config", web::scriptJson({{"usuarios", usuarios(ctx.db())}, {"disponiveis", todas}}));
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("navigation/configura_acessos", data);
}

void TfmConfiguraAcessos::enviaListas(web::Context& ctx) {
    nlohmann::json dados = {{"usuario", usuario_}};
    // Without a user the lists keep the rows they show, disabled.
    if (!usuario_.empty()) {
        db::Query disponiveis(
            "SELECT MO.ID, MO.NOME_OPCAO, ME.NOME_MENU FROM MENU_OPCOES MO JOIN MENUS ME ON ME.ID = MO.ID_MENU "
            "WHERE MO.ID NOT IN (SELECT MI.ID_MENUOPCAO FROM MENU_ITENS MI WHERE MI.SEQ_PLA_USUARIO = :USUARIO) "
            "ORDER BY ME.ID, MO.NOME_OPCAO, MO.ID");
        db::Query liberadas(
            "SELECT MI.ID, MO.NOME_OPCAO, ME.NOME_MENU FROM MENU_ITENS MI "
            "JOIN MENU_OPCOES MO ON MO.ID = MI.ID_MENUOPCAO JOIN MENUS ME ON ME.ID = MO.ID_MENU "
            "WHERE MI.SEQ_PLA_USUARIO = :USUARIO ORDER BY ME.ID, MO.NOME_OPCAO, MI.ID");
        // Both queries are filtered by the same bound user key. The granted list carries
        // MENU_ITENS IDs, which retira deletes by.
        disponiveis.text("USUARIO", usuario_);
        liberadas.text("USUARIO", usuario_);
        dados["disponiveis"] = linhas(ctx.db().open(disponiveis), disponiveis_);
        dados["liberadas"] = linhas(ctx.db().open(liberadas), liberadas_);
    }
    ctx.browser().script(fmt::format("vbi.telas[{}].listas({});", web::scriptJson(id()), web::scriptJson(dados)));
}

void TfmConfiguraAcessos::usuarioEscolhido(web::Context& ctx, const web::Event& e) {
    // The user is cleared before the check. An unknown key therefore leaves no user chosen, and
    // the error stops before any lists are sent.
    usuario_.clear();
    const std::string chave = e.param("usuario");
    if (!chave.empty()) {
        db::Query existe("SELECT 1 FROM USUARIOS WHERE SEQ_PLA_USUARIO = :USUARIO");
        existe.text("USUARIO", chave);
        if (ctx.db().open(existe).empty()) throw web::UserError("Usuário não encontrado.");
        usuario_ = chave;
    }
    enviaListas(ctx);
}

std::vector<long long> TfmConfiguraAcessos::escolhidas(const web::Event& e,
                                                       const std::map<std::string, long long>& mostradas) const {
    // With no user chosen, the maps do not belong to anyone (after render they hold every option),
    // so nothing is accepted.
    if (usuario_.empty()) throw web::UserError("Escolha um usuário.");
    std::vector<long long> ids;
    std::istringstream lista(e.param("ids"));
    // The ids parameter is split on commas: "12,17" gives "12" and "17", each looked up in the
    // map. "12,,17" yields an empty piece, which is refused. An empty parameter gives no IDs at
    // all.
    for (std::string texto; std::getline(lista, texto, ',');) {
        const auto achada = mostradas.find(texto);
        if (achada == mostradas.end()) throw web::AccessDenied("opção não listada: " + texto);
        ids.push_back(achada->second);
    }
    return ids;
}

void TfmConfiguraAcessos::libera(web::Context& ctx, const web::Event& e) {
    const std::vector<long long> opcoes = escolhidas(e, disponiveis_);
    try {
        // All inserts share one transaction, so a failure leaves none of the chosen grants
        // written.
        ctx.db().transaction([&](db::Executor& tx) {
            for (const long long opcao : opcoes) {
                // Another screen may have granted it since the list was read.
                db::Query grava(
                    "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) "
                    "SELECT :ID, :OPCAO, U.SEQ_PLA_USUARIO FROM USUARIOS U WHERE U.SEQ_PLA_USUARIO = :USUARIO "
                    "AND NOT EXISTS (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = :OPCAO AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO)");
                // Beyond a duplicate grant, the INSERT … SELECT also writes nothing when the
                // user's row no longer exists. The new ID is drawn inside the same transaction.
                grava.param("ID", db::SqlValue::integer(proximoID(tx)))
                    .param("OPCAO", db::SqlValue::integer(opcao))
                    .text("USUARIO", usuario_);
                tx.execute(grava);
            }
        });
    } catch (const db::DbError&) {
        enviaListas(ctx);  // the lists show what the database holds, nothing of the failed click
        // The error is rethrown after the refresh, so it still reaches the caller.
        throw;
    }
    enviaListas(ctx);
}

void TfmConfiguraAcessos::retira(web::Context& ctx, const web::Event& e) {
    const std::vector<long long> itens = escolhidas(e, liberadas_);
    try {
        ctx.db().transaction([&](db::Executor& tx) {
            for (const long long item : itens) {
                // The user condition stops an ID sent for this user from deleting another user's
                // grant.
                db::Query apaga("DELETE FROM MENU_ITENS WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
                apaga.param("ID", db::SqlValue::integer(item)).text("USUARIO", usuario_);
                tx.execute(apaga);
            }
            // The clean-up runs in the same transaction as the deletes, so it commits or rolls
            // back together with them.
            limpaFavoritos(tx, ctx.valores().UsuarioLogado);
        });
    } catch (const db::DbError&) {
        enviaListas(ctx);
        throw;
    }
    enviaListas(ctx);
}

void TfmConfiguraAcessos::recarregaMenu(web::Context& ctx, const web::Event&) {
    // Only TMainForm screens in this session are reloaded; other screens in the loop are skipped.
    for (web::Screen* tela : ctx.session().screens())
        if (auto* principal = dynamic_cast<TMainForm*>(tela)) principal->recarregaMenu(ctx);
}

VBI_REGISTER_SCREEN(TfmConfiguraAcessos);

}  // namespace vbi::nav
