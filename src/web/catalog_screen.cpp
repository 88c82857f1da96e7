/*
 * Runs a catalogue screen: each browser event is routed to a handler that changes the shared
 * query_ through a record step, then atualiza sends the whole state back. create must run first,
 * because it is the only place query_ is set and every other method dereferences it. render embeds
 * the layout's columns and actions together with the first state in the page, and every later
 * change reaches the browser as a script call carrying the same state object built by estado.
 */
#include "web/catalog_screen.hpp"

#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::web {
namespace {

// Names sent to the browser as "estado"; Navegando, and any value outside the switch, falls
// through to "navegando".
const char* nomeEstado(EstadoRegistro estado) {
    switch (estado) {
        case EstadoRegistro::Inserindo: return "inserindo";
        case EstadoRegistro::Editando: return "editando";
        case EstadoRegistro::Navegando: break;
    }
    return "navegando";
}

}  // namespace

// The event names here must match those the page script sends; excluirResposta is also the answer
// event pedeExclusao passes to the delete question.
CatalogScreen::CatalogScreen(CatalogLayout layout) : layout_(std::move(layout)) {
    on("btnNovoClick", &CatalogScreen::btnNovoClick);
    on("btnSalvarClick", &CatalogScreen::btnSalvarClick);
    on("btnEditarClick", &CatalogScreen::btnEditarClick);
    on("btnCancelarClick", &CatalogScreen::btnCancelarClick);
    on("btnExcluirClick", &CatalogScreen::btnExcluirClick);
    on("excluirResposta", &CatalogScreen::excluirResposta);
    on("linhaClick", &CatalogScreen::linhaClick);
    on("filtroColuna", &CatalogScreen::filtroColuna);
}

void CatalogScreen::create(Context& ctx) {
    query_ = criaQuery(ctx.db());
    query_->abre();
}

std::string CatalogScreen::render(Context& ctx) {
    nlohmann::json colunas = nlohmann::json::array();
    // Each column keeps its filter flag and width, so the browser draws the header filters and
    // sizes from this config.
    for (const CatalogColumn& c : layout_.columns) colunas.push_back({{"field", c.field}, {"title", c.title}, {"filter", c.filter}, {"width", c.width}});
    nlohmann::json acoes = nlohmann::json::array();
    for (const CatalogAction& a : layout_.actions)
        acoes.push_back({{"event", a.event}, {"icon", a.icon}, {"hint", a.hint}, {"hold", a.hold}, {"column", a.column}});
    TemplateData data;
    data.set("idJson", scriptJson(id()));
    data.set("heading", layout_.heading);
    data.set("listTitle", layout_.listTitle);
    data.set("campos", renderCampos(ctx));
    data.set("anexo", renderAnexo(ctx));
    // The first state goes in with the page, so the list and record show without waiting for a
    // later update.
    data.set("config", scriptJson({{"colunas", colunas}, {"acoes", acoes}, {"estado", estado(ctx)}}));
    return renderTemplate("web/catalog", data);
}

nlohmann::json CatalogScreen::estado(Context& ctx) {
    nlohmann::json linhas = nlohmann::json::array();
    // Each row carries "ID" as an integer plus each layout column as text.
    for (const db::Row row : query_->linhas()) {
        nlohmann::json linha = {{"ID", row["ID"].asInt()}};
        // A listed ID column stays a number: the browser finds the current row by it.
        for (const CatalogColumn& c : layout_.columns)
            if (c.field != "ID") linha[c.field] = row[c.field].str();
        linhas.push_back(std::move(linha));
    }
    nlohmann::json campos = nlohmann::json::object();
    // Every query column with its current value, not just the listed ones; the browser fills the
    // data-record inputs from it.
    for (const std::string& coluna : query_->colunas()) campos[coluna] = query_->valor(coluna);
    // No current row is sent as JSON null.
    const std::optional<long long> atual = query_->idAtual();
    return {{"estado", nomeEstado(query_->estado())},
            {"atual", atual ? nlohmann::json(*atual) : nlohmann::json()},
            {"linhas", std::move(linhas)},
            {"campos", std::move(campos)},
            {"extra", estadoExtra(ctx)}};
}

void CatalogScreen::atualiza(Context& ctx, bool releLista) {
    if (releLista) query_->abre();
    // The screen id tells the browser script which catalogue to update when several are open.
    ctx.browser().script("vbi.cadastro.atualiza(" + scriptJson(id()) + ", " + scriptJson(estado(ctx)) + ");");
}

void CatalogScreen::novo(Context& ctx) {
    // The alert is bound to this screen's id, so messages and questions from the routine come back
    // to it.
    BrowserAlert a = alerta(ctx);
    novoRegistro(*query_, a);
}

void CatalogScreen::edita(Context& ctx) {
    BrowserAlert a = alerta(ctx);
    editarRegistro(*query_, a);
}

void CatalogScreen::pedeExclusao(Context& ctx) {
    BrowserAlert a = alerta(ctx);
    excluir(*query_, a, "excluirResposta");
}

void CatalogScreen::salva(Context& ctx) {
    BrowserAlert a = alerta(ctx);
    salvarRegistro(*query_, a);
}

void CatalogScreen::excluiConfirmado(Context& ctx) {
    BrowserAlert a = alerta(ctx);
    excluirConfirmado(*query_, a);
}

void CatalogScreen::btnNovoClick(Context& ctx, const Event&) {
    novo(ctx);
    // Starting an insert or an edit changes only the state and the record, so the list is not read
    // again.
    atualiza(ctx, false);
}

void CatalogScreen::btnEditarClick(Context& ctx, const Event&) {
    edita(ctx);
    atualiza(ctx, false);
}

void CatalogScreen::btnSalvarClick(Context& ctx, const Event& e) {
    // A second click that arrives after the first one saved finds the list
    // browsing again and writes nothing.
    if (query_->estado() == EstadoRegistro::Navegando) return atualiza(ctx, false);
    // Only columns present in the event are written, so a field the page did not send keeps the
    // query's value.
    for (const std::string& coluna : query_->colunas())
        if (e.fields.contains(coluna)) query_->define(coluna, e.field(coluna));
    salva(ctx);
    // The list is read again so a saved row appears in it with its new values.
    atualiza(ctx, true);
}

void CatalogScreen::btnCancelarClick(Context& ctx, const Event&) {
    query_->cancela();
    atualiza(ctx, false);
}

void CatalogScreen::btnExcluirClick(Context& ctx, const Event&) { pedeExclusao(ctx); }

void CatalogScreen::excluirResposta(Context& ctx, const Event& e) {
    // Any answer but "sim" deletes nothing; the list is read again either way.
    if (e.param("resposta") == "sim") excluiConfirmado(ctx);
    atualiza(ctx, true);
}

void CatalogScreen::linhaClick(Context& ctx, const Event& e) {
    // While a row is being inserted or edited the current row stays.
    if (query_->estado() == EstadoRegistro::Navegando) {
        try {
            // A missing or non-numeric id, or one too large for long long, makes stoll throw.
            query_->posiciona(std::stoll(e.param("id")));
        } catch (const std::exception&) {
            // not a row of the list: the current row stays
        }
        // Runs even when the id did not parse, with whichever row is current.
        linhaSelecionada(ctx);
    }
    atualiza(ctx, false);
}

void CatalogScreen::filtroColuna(Context& ctx, const Event& e) {
    // A missing "filtros" gives an empty object; a value that is not an object leaves every
    // filtered column with empty text.
    const nlohmann::json filtros = e.params.value("filtros", nlohmann::json::object());
    for (const CatalogColumn& c : layout_.columns) {
        if (!c.filter) continue;
        const std::string texto = filtros.is_object() && filtros.contains(c.field) && filtros[c.field].is_string()
                                      ? filtros[c.field].get<std::string>()
                                      : std::string();
        // Every filtered column is set on each call: text "abc" becomes "%abc%", and empty text
        // becomes filterCleared ("%" by default), which clears the filters the browser no longer
        // sends.
        query_->lista().text(c.field, texto.empty() ? layout_.filterCleared : "%" + texto + "%");
    }
    atualiza(ctx, true);
}

}  // namespace vbi::web
