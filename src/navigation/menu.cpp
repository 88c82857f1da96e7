/*
 * Reads and writes the menu tables: built-in entries and options are upserted, dashboard options
 * under entry 1 are created or renamed, and montaMenu turns a user's MENU_ITENS grants into the
 * tree of entries and options. Upserts probe with a SELECT, then UPDATE or INSERT; the
 * anonymous-namespace helpers decide which database errors are swallowed and which reach the
 * caller. The grant lookups answer for one user, and the two optional ones return the matching
 * option with the lowest ID.
 */
#include "navigation/menu.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "base/text.hpp"
#include "common/parameters.hpp"
#include "database/dialect_ddl.hpp"
#include "database/error.hpp"

namespace vbi::nav {
namespace {

// Any DbError from the probe reads as "no row", so a failed probe sends the upserts below down
// their INSERT branch.
bool exists(db::Database& db, const db::Query& query) {
    try {
        return !db.open(query).empty();
    } catch (const db::DbError&) {
        return false;  // a failure to open counts as finding no row
    }
}

void ignoringErrors(db::Database& db, const db::Query& statement) {
    try {
        db.execute(statement);
    } catch (const db::DbError&) {
        // The built-in rows are written again at the next login.
    }
}

MenuNode entrada(const std::string& caption) {
    MenuNode node;
    node.caption = caption;
    node.icon = iconeDoMenu(caption);
    return node;
}

// A built-in option of criaMenuPadrao: its fixed MENU_OPCOES.ID, caption and desktop form.
struct OpcaoPadrao {
    long long id;
    const char* nome;
    const char* form;
};

}  // namespace

// An UPDATE error propagates to the caller, while an INSERT error is only reported through
// mostraErro, prefixed with "Erro: ".
void gravaMenu(db::Database& db, long long id, const std::string& nome, const MostraErro& mostraErro) {
    db::Query select("SELECT * FROM MENUS WHERE ID =:ID");
    select.param("ID", db::SqlValue::integer(id));
    if (exists(db, select)) {
        db::Query update("UPDATE MENUS SET NOME_MENU = :NOME WHERE ID = :ID");
        update.text("NOME", nome).param("ID", db::SqlValue::integer(id));
        db.execute(update);
        return;
    }
    db::Query insert("INSERT INTO MENUS (ID, NOME_MENU) VALUES (:ID , :NOME )");
    insert.param("ID", db::SqlValue::integer(id)).text("NOME", nome);
    try {
        db.execute(insert);
    } catch (const db::DbError& e) {
        mostraErro(std::string("Erro: ") + e.what());
    }
}

void gravaOpcaoMenu(db::Database& db, long long menu, long long id, const std::string& nome, const std::string& ativo,
                    const std::string& idDashboard, const std::string& formMobile, const std::string& form) {
    // The probe matches ID and ID_MENU together, so an option whose ID already sits under another
    // entry is not found and the INSERT is tried instead, its failure swallowed.
    db::Query select("SELECT * \nFROM MENU_OPCOES \nWHERE \n  ID   = :ID AND\n  ID_MENU    = :MENU");
    select.param("ID", db::SqlValue::integer(id)).param("MENU", db::SqlValue::integer(menu));
    if (exists(db, select)) {
        // ATIVO is written only on insert; an existing option keeps its value.
        db::Query update(
            "UPDATE MENU_OPCOES SET ID_MENU     = :MENU, ID_DASHBOARD = :DASHBOARD, FORM  = :FORM, "
            "FORM_MOBILE = :FORM_MOBILE, NOME_OPCAO = :NOME WHERE ID_MENU = :MENU AND ID = :ID");
        update.param("MENU", db::SqlValue::integer(menu)).text("DASHBOARD", idDashboard).text("FORM", form)
            .text("FORM_MOBILE", formMobile).text("NOME", nome).param("ID", db::SqlValue::integer(id));
        ignoringErrors(db, update);
        return;
    }
    db::Query insert(
        "INSERT INTO MENU_OPCOES ( \n  ID, \n  ID_MENU, \n  NOME_OPCAO, \n  FORM, \n  FORM_MOBILE, \n  ID_DASHBOARD, \n"
        "  ATIVO) VALUES ( :ID, :MENU, :NOME, :FORM, :FORM_MOBILE, :DASHBOARD, :ATIVO)");
    insert.param("ID", db::SqlValue::integer(id)).param("MENU", db::SqlValue::integer(menu)).text("NOME", nome)
        .text("FORM", form).text("FORM_MOBILE", formMobile).text("DASHBOARD", idDashboard).text("ATIVO", ativo);
    ignoringErrors(db, insert);
}

void criaMenuPadrao(db::Database& db, const MostraErro& mostraErro) {
    // Each built-in option is written active ("S") with empty ID_DASHBOARD and FORM_MOBILE, so
    // running this again also blanks those columns on existing built-in rows.
    const auto opcoes = [&](long long menu, std::initializer_list<OpcaoPadrao> list) {
        for (const OpcaoPadrao& o : list) gravaOpcaoMenu(db, menu, o.id, o.nome, "S", "", "", o.form);
    };
    // Entry 1 gets no fixed options: its options are the dashboards written by gravaOpcao; entry
    // 100 has none and reaches the desktop tree through montaMenu's extra row.
    gravaMenu(db, 1, "Dashboards", mostraErro);
    gravaMenu(db, 2, "Cadastros", mostraErro);
    opcoes(2, {{50, "Categoria", "fmCadAgrupador"},
               {51, "Consultas", "fmCadastrarConsultas"},
               {52, "Indicadores", "fmCadIndicador"},
               {53, "Dashboards", "fmCadDashBoard"}});
    gravaMenu(db, 3, "Notificações", mostraErro);
    opcoes(3, {{1, "Cadastro", "fmNotificacao"}});
    gravaMenu(db, kMenuConfiguracao, "Configuração", mostraErro);
    opcoes(kMenuConfiguracao, {{99, "Controle de acessos", "fmConfiguraAcessos"},
                               {100, "Controle de sessão", "fmControleSessao"},
                               {110, "Exportação/Importação", "fmExportacao"},
                               {112, "Parâmetros", "fmParametros"}});
    gravaMenu(db, kMenuLogout, "Logout", mostraErro);
}

void liberaMenuAdministrador(db::Database& db, const std::string& usuario) {
    db::Query pendentes(
        " SELECT * FROM MENU_OPCOES MO WHERE  MO.ID_MENU = 99 AND  MO.ID NOT IN (SELECT MI.ID_MENUOPCAO FROM "
        "MENU_ITENS MI WHERE MI.SEQ_PLA_USUARIO= :USUARIO)");
    pendentes.text("USUARIO", usuario);
    // The probe does not look at NIVEL_ACESSO: for a non-administrator with options missing, the
    // INSERT still runs but its USUARIOS filter selects no rows.
    if (!exists(db, pendentes)) return;
    // Each missing option of entry 99 gets one MENU_ITENS row whose ID comes from the SEQUENCIA_ID
    // sequence in the dialect's syntax; granted options are excluded, so a second call inserts
    // nothing.
    db::Query insert(std::string(
        "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) \nSELECT \n" + db::dialect::nextValue("SEQUENCIA_ID") + ", \nMO.ID, \n"
        "USU.SEQ_PLA_USUARIO  \nFROM USUARIOS USU, MENU_OPCOES MO \nWHERE \nUSU.NIVEL_ACESSO = '9' AND \n"
        "MO.ID_MENU = '99' AND \nUSU.SEQ_PLA_USUARIO=:USUARIO AND \n"
        "MO.ID NOT IN (SELECT MI.ID_MENUOPCAO FROM MENU_ITENS MI, MENU_OPCOES MO2 \n"
        "WHERE MI.ID_MENUOPCAO = MO2.ID AND MI.SEQ_PLA_USUARIO= :USUARIO AND MO2.ID_MENU = '99')"));
    insert.text("USUARIO", usuario);
    db.execute(insert);
}

std::string iconeDoMenu(const std::string& caption) {
    static const std::map<std::string, std::string> icons = {
        {"Menu", "bi-list"},          {"Dashboards", "bi-speedometer2"}, {"Cadastros", "bi-journal-text"},
        {"Configuração", "bi-gear"},  {"Notificações", "bi-bell"},        {"Logout", "bi-box-arrow-right"},
    };
    const auto it = icons.find(caption);
    // The lookup is exact and case-sensitive; any other caption, even one differing only in
    // capitals, gets "bi-folder2".
    return it == icons.end() ? "bi-folder2" : it->second;
}

std::vector<MenuNode> montaMenu(db::Database& db, const std::string& usuarioLogado, bool celular) {
    std::vector<MenuNode> tree;
    if (!celular) tree.push_back(entrada("Menu"));

    std::string sql =
        " SELECT * FROM (\n SELECT\n ME.ID,\n ME.NOME_MENU,\n MI.ID_MENUOPCAO,\n MO.NOME_OPCAO,\n MO.FORM,\n"
        " MO.FORM_MOBILE,\n MO.ID_DASHBOARD\n FROM MENUS ME, MENU_OPCOES MO, MENU_ITENS MI\n WHERE\n"
        " ME.ID = MO.ID_MENU \n AND MO.ID = MI.ID_MENUOPCAO \n";
    // On a phone entries 2, 3, 99 and 100 are left out.
    if (celular) sql += " AND ME.ID NOT IN (2, 3, 99, 100) \n";
    const bool semUsuario = emBranco(usuarioLogado);
    // A blank user keeps the query's shape but matches no grant, so only the entry 100 row can
    // come back.
    sql += semUsuario ? " AND 1=0\n" : " AND MI.SEQ_PLA_USUARIO = :USUARIO\n";
    // On the desktop entry 100 is always added as one row with option 0, so Logout shows without
    // any grant and with no options.
    if (!celular)
        sql += "  UNION ALL    \n  SELECT       \n  ME.ID,          \n  ME.NOME_MENU,   \n  0,\n'', \n'', \n'', \n  0   \n"
               "  FROM MENUS ME WHERE ME.ID =100 \n";
    // Sorting by entry, then option, makes each entry's rows adjacent, which the grouping loop
    // relies on.
    sql += " ) MENU ORDER BY ID, ID_MENUOPCAO ";
    db::Query query(sql);
    if (!semUsuario) query.text("USUARIO", usuarioLogado);

    long long menuAnterior = -1;
    long long opcaoAnterior = -1;
    for (const db::Row row : db.open(query)) {
        const long long menu = row["ID"].asInt();
        const long long opcao = row["ID_MENUOPCAO"].asInt();
        // A new entry starts whenever the entry ID changes; opcaoAnterior is reset so an option ID
        // seen under the previous entry is still added here.
        if (menu != menuAnterior) {
            const std::string nome = row["NOME_MENU"].str();
            tree.push_back(entrada(nome));
            opcaoAnterior = -1;
        }
        // Option 0 is the entry 100 placeholder and repeated IDs collapse: rows
        // (1,7),(1,7),(2,50),(100,0) give entries 1, 2 and 100 with options [7], [50] and none,
        // after "Menu".
        if (opcao != opcaoAnterior && opcao != 0) {
            tree.back().options.push_back({row["NOME_OPCAO"].str(), kIconeOpcao, opcao, row["FORM"].str(),
                                           row["FORM_MOBILE"].str(), row["ID_DASHBOARD"].str(), {}});
        }
        menuAnterior = menu;
        opcaoAnterior = opcao;
    }
    return tree;
}

namespace {

// The option's write with the one statement whose failure is ignored left to the caller.
void gravaOpcao(db::Executor& db, const std::string& titulo, const std::string& idDashboard,
                const std::function<void(const db::Query&)>& insereIgnorandoErro) {
    // Unlike exists(), a failing probe here propagates to the caller.
    db::Query select(" SELECT * FROM MENU_OPCOES WHERE ID_MENU = 1  AND ID_DASHBOARD = :DASHBOARD");
    select.text("DASHBOARD", idDashboard);
    if (!db.open(select).empty()) {
        // The UPDATE is keyed on ID_DASHBOARD alone, so it rewrites every option of this
        // dashboard, whatever its entry.
        db::Query update(
            " UPDATE MENU_OPCOES \n SET NOME_OPCAO = :TITULO , \n FORM = :FORM , \n FORM_MOBILE = :FORM_MOBILE\n"
            " WHERE ID_DASHBOARD = :DASHBOARD");
        update.text("TITULO", titulo).text("FORM", "fmDashboard").text("FORM_MOBILE", "fmDashboardMobile")
            .text("DASHBOARD", idDashboard);
        db.execute(update);
        return;
    }
    // The ID is taken from proximoID before the insert; all values, the entry "1" included, are
    // bound as text.
    const long long id = proximoID(db);
    db::Query insert(
        " INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO) "
        " VALUES ( :ID , :MENU , :TITULO , :FORM , :FORM_MOBILE , :DASHBOARD , :ATIVO )");
    insert.text("ID", std::to_string(id)).text("MENU", "1").text("TITULO", titulo).text("FORM", "fmDashboard")
        .text("FORM_MOBILE", "fmDashboardMobile").text("DASHBOARD", idDashboard).text("ATIVO", "S");
    insereIgnorandoErro(insert);  // an ID equal to a fixed option's: the dashboard gets its option when saved again
}

}  // namespace

void gravaOpcaoDashboard(db::Database& db, const std::string& titulo, const std::string& idDashboard) {
    gravaOpcao(db, titulo, idDashboard, [&](const db::Query& insert) { ignoringErrors(db, insert); });
}

void gravaOpcaoDashboardNaTransacao(db::Executor& tx, const std::string& titulo, const std::string& idDashboard) {
    gravaOpcao(tx, titulo, idDashboard, [&](const db::Query& insert) {
        // A failed statement would abort the whole transaction: only the insert is undone.
        tx.execute("SAVEPOINT OPCAO_DASHBOARD");
        try {
            tx.execute(insert);
        } catch (const db::DbError&) {
            tx.execute("ROLLBACK TO SAVEPOINT OPCAO_DASHBOARD");
        }
        // RELEASE runs on both paths, freeing the savepoint name for the next call in the same
        // transaction; an error in the savepoint statements themselves still propagates.
        tx.execute("RELEASE SAVEPOINT OPCAO_DASHBOARD");
    });
}

// The argument order (idDashboard, titulo) is the reverse of gravaOpcaoDashboard's.
void gravaNomeOpcaoDashboard(db::Database& db, const std::string& idDashboard, const std::string& titulo) {
    db::Query select("SELECT * FROM MENU_OPCOES WHERE ID_DASHBOARD =:DASHBOARD");
    select.text("DASHBOARD", idDashboard);
    // This probe has no entry filter: an option of the dashboard under any entry is only renamed,
    // and only when none exists is one created under entry 1.
    if (!db.open(select).empty()) {
        db::Query update("UPDATE MENU_OPCOES SET NOME_OPCAO = :TITULO WHERE ID_DASHBOARD = :DASHBOARD");
        update.text("TITULO", titulo).text("DASHBOARD", idDashboard);
        db.execute(update);
        return;
    }
    gravaOpcaoDashboard(db, titulo, idDashboard);
}

bool possuiOpcao(db::Database& db, const std::string& usuario, long long opcao) {
    db::Query query("SELECT MI.ID FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = :OPCAO AND MI.SEQ_PLA_USUARIO = :USUARIO");
    query.param("OPCAO", db::SqlValue::integer(opcao)).text("USUARIO", usuario);
    // Short-circuit: an empty user gives false without running the query.
    return !usuario.empty() && !db.open(query).empty();
}

std::optional<MenuNode> opcaoLiberada(db::Database& db, const std::string& usuario, const std::string& form, bool celular) {
    if (usuario.empty() || form.empty()) return std::nullopt;
    db::Query query(std::string("SELECT MO.ID, MO.NOME_OPCAO, MO.FORM, MO.FORM_MOBILE, MO.ID_DASHBOARD ") +
                    "FROM MENU_OPCOES MO, MENU_ITENS MI WHERE MO.ID = MI.ID_MENUOPCAO AND MI.SEQ_PLA_USUARIO = :USUARIO " +
                    (celular ? "AND MO.FORM_MOBILE = :FORM " : "AND MO.FORM = :FORM ") + "ORDER BY MO.ID");
    query.text("USUARIO", usuario).text("FORM", form);
    const db::ResultSet rs = db.open(query);
    if (rs.empty()) return std::nullopt;
    const db::Row row = rs.front();
    return MenuNode{row["NOME_OPCAO"].str(), kIconeOpcao, row["ID"].asInt(), row["FORM"].str(),
                    row["FORM_MOBILE"].str(), row["ID_DASHBOARD"].str(), {}};
}

std::optional<MenuNode> opcaoDoDashboard(db::Database& db, const std::string& usuario, const std::string& idDashboard) {
    // Digits only and not too long for the column: anything else names no dashboard.
    if (usuario.empty() || idDashboard.empty() || idDashboard.size() > 15 ||
        !std::all_of(idDashboard.begin(), idDashboard.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    db::Query query("SELECT MO.ID, MO.NOME_OPCAO, MO.FORM, MO.FORM_MOBILE, MO.ID_DASHBOARD "
                    "FROM MENU_OPCOES MO, MENU_ITENS MI WHERE MO.ID = MI.ID_MENUOPCAO AND MI.SEQ_PLA_USUARIO = :USUARIO "
                    "AND MO.ID_DASHBOARD = :DASHBOARD AND MO.FORM = 'fmDashboard' ORDER BY MO.ID");
    query.text("USUARIO", usuario).param("DASHBOARD", db::SqlValue::integer(std::stoll(idDashboard)));
    const db::ResultSet rs = db.open(query);
    if (rs.empty()) return std::nullopt;
    const db::Row row = rs.front();
    return MenuNode{row["NOME_OPCAO"].str(), kIconeOpcao, row["ID"].asInt(), row["FORM"].str(),
                    row["FORM_MOBILE"].str(), row["ID_DASHBOARD"].str(), {}};
}

}  // namespace vbi::nav
