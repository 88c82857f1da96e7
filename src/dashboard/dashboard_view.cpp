/*
 * Shows a dashboard in a desktop or phone layout, chosen by `celular_`. `create` builds the widget
 * frames without data, then the filter panel, then on desktop the user's saved filter sets. The
 * first failure is kept in `erro_`, after which rendering drops the controls and each event
 * handler returns at once. `shown` starts the panel and widgets, applies the filter state to every
 * query (`aplicaFiltros`) and runs the queries in the background (`atualizaDashboard`). When the
 * host's executions end, `avisaAtualizado` runs. Filter events go through `painel_.recebe` and
 * then `filtraERecarrega`, and sharing events are handed to `compartilhar_`.
 */
#include "dashboard/dashboard_view.hpp"

#include <algorithm>
#include <chrono>
#include <spdlog/spdlog.h>

#include "dashboard/dashboard_view_layout.hpp"
#include "dashboard/dashboard_view_strip.hpp"
#include "dashboard/drill_call.hpp"
#include "dashboard/screen_call.hpp"
#include "dashboard/widget_export.hpp"
#include "database/error.hpp"
#include "database/query.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::dashboard {
namespace {

// With prefix "Erro: " and an error whose `what()` is "x", this gives "Erro: 'x'".
std::string entreAspas(const std::string& prefixo, const std::exception& e) { return prefixo + "'" + e.what() + "'"; }

}  // namespace

TfmDashboard::TfmDashboard(bool celular) : celular_(celular) {
    on("widget", &TfmDashboard::widget);
    on("filtrar", &TfmDashboard::filtrar);
    on("filtroAlterado", &TfmDashboard::filtroAlterado);
    on("salvaFiltro", &TfmDashboard::salvaFiltro);
    // A phone screen therefore answers only the four events above.
    if (celular_) return;  // what the phone leaves out is refused as an unknown event
    on("limparFiltros", &TfmDashboard::limparFiltros);
    on("atualizar", &TfmDashboard::atualizar);
    on("timer", &TfmDashboard::timer);
    on("filtroSalvo", &TfmDashboard::filtroSalvo);
    on("removerFiltro", &TfmDashboard::removerFiltro);
    on("compartilhar", &TfmDashboard::compartilhar);
    on("buscaDestinatario", &TfmDashboard::buscaDestinatario);
    on("escolheDestinatario", &TfmDashboard::escolheDestinatario);
    on("limparDestinatarios", &TfmDashboard::limparDestinatarios);
    on("compartilharPede", &TfmDashboard::compartilharPede);
    on("enviaImagem", &TfmDashboard::enviaImagem);
    on("exportar", &TfmDashboard::exportar);
}

std::vector<web::Library> TfmDashboard::libraries() const {
    std::vector<web::Library> bibliotecas = {web::Library::Icons, web::Library::Widgets};
    // The panel's libraries are added only when creation succeeded, since a failed panel is never
    // shown.
    if (erro_.empty())
        for (const web::Library b : painel_.bibliotecas()) bibliotecas.push_back(b);
    return bibliotecas;
}

void TfmDashboard::create(web::Context& ctx) {
    idDashboard_ = celular_ ? ctx.valores().IDDashboardMobileSel : ctx.valores().IDDashboardMenuSel;
    titulo_ = ctx.valores().DescDashboardSel;
    host_ = std::make_unique<widgets::WidgetHost>(id());
    // The host applies `estado_`, the state last computed by `aplicaFiltros`, to the queries it
    // runs.
    host_->aplicaFiltrosDaPagina = [this](web::Context&, widgets::QueryIndicador& query) { PainelFiltros::aplica(estado_, query); };
    host_->usoCache = db::UsoCache::Aceita;
    host_->aoTerminarExecucoes = [this](web::Context& ctx) { avisaAtualizado(ctx); };
    if (!celular_)
        host_->aoClicar = [this](web::Context& ctx, widgets::Widget& widget, const widgets::Clique& clique) {
            detalhaClique(ctx, *this, widget, clique, idDashboard_, painel_.filtroDetalhamento());
        };
    // The card's text is kept under its definition's id, so `aplicaFiltros` passes it to
    // `painel_.estado` together with the panel's own values.
    host_->aoFiltrarCard = [this](web::Context& ctx, widgets::TCardBI& card, const std::string& valor) {
        // No hold mask and no new strip: the card is typed into while the page stays usable.
        textosCards_[card.definicao().id()] = valor;
        try {
            aplicaFiltros();
            atualizaDashboard(ctx);
        } catch (const std::exception& e) {
            mostraErro(ctx, e.what());
        }
    };
    // The stages run in order and stop at the first failure. For example, a missing dashboard
    // leaves the panel and saved sets uncreated, and only `erro_` is shown.
    try {
        criaWidgets(ctx);
    } catch (const std::exception& e) {
        erro_ = entreAspas("Erro ao carregar dashboard: ", e);
        return;
    }
    try {
        painel_.cria(ctx, idDashboard_);
    } catch (const std::exception& e) {
        erro_ = entreAspas("Erro ao criar filtros: ", e);
        return;
    }
    if (celular_) return;
    try {
        leSalvos(ctx);
    } catch (const std::exception& e) {
        erro_ = entreAspas("Erro ao abrir query do filtro de usuario: ", e);
        return;
    }
    // When several sets are marked default, the last one listed is selected.
    for (const ConjuntoSalvo& s : salvos_)
        if (s.padrao) salvoSelecionado_ = s.id;
}

void TfmDashboard::criaWidgets(web::Context& ctx) {
    const std::optional<DefinicaoDashboard> definicao = leDashboard(ctx.db(), idDashboard_);
    if (!definicao) throw web::UserError("o dashboard " + idDashboard_ + " não existe mais.");
    timerMinutos_ = definicao->timerMinutos;
    // All indicators are read in one query and looked up per placement below.
    const std::map<std::string, widgets::DefinicaoIndicador> indicadores = widgets::leIndicadores(ctx.db());
    for (const Posicionamento& p : lePosicionamentos(ctx.db(), idDashboard_, celular_ ? Ordem::PorTipoEDescricao : Ordem::PorTipo)) {
        // Frames first, queries later: a query that fails must not keep the page from being built.
        const widgets::OpcoesWidget opcoes{.geometria = p.geometria, .movel = false, .semDados = true};
        // For a card filter, `idIndicador` is a DASHFILTROS ID. The placement is skipped when that
        // filter is not in this dashboard or its TIPO_REALTIME is not "Card".
        if (p.cardFiltro) {
            db::Query filtro("SELECT ID, MACRO, DESC_MACRO, TIPO_REALTIME FROM DASHFILTROS WHERE ID = :ID AND ID_DASHBOARD = :DASHBOARD");
            filtro.text("ID", p.idIndicador).text("DASHBOARD", idDashboard_);
            const db::ResultSet rs = ctx.db().open(filtro);
            if (rs.empty() || rs.front()["TIPO_REALTIME"].str() != "Card") continue;
            host_->abreCardFiltro(ctx, p.idIndicador, rs.front()["DESC_MACRO"].str(), rs.front()["MACRO"].str(), opcoes);
            continue;
        }
        const auto indicador = indicadores.find(p.idIndicador);
        if (indicador == indicadores.end()) continue;  // deleted since it was placed
        host_->abreIndicador(ctx, indicador->second, opcoes);
    }
}

void TfmDashboard::leSalvos(web::Context& ctx) { salvos_ = leConjuntosSalvos(ctx.db(), ctx.valores().UsuarioLogado, idDashboard_); }

std::string TfmDashboard::render(web::Context&) {
    web::TemplateData data;
    data.set("titulo", titulo_);
    data.set("falhou", !erro_.empty());
    data.set("celular", celular_);
    std::vector<widgets::Geometria> geometrias;
    std::string molduras;
    for (const auto& w : host_->widgets()) {
        geometrias.push_back(w->geometria);
        molduras += host_->moldura(*w);
    }
    // The panel's size is derived from the geometries of all widgets placed.
    const Tamanho tamanho = tamanhoPainel(geometrias);
    data.set("largura", std::to_string(tamanho.largura));
    data.set("altura", std::to_string(tamanho.altura));
    data.set("widgets", molduras);
    data.set("controles", erro_.empty() ? painel_.html() : std::string());
    data.set("faixa", celular_ ? std::string() : faixaFiltros(id() + "-faixa", {}));
    data.set("salvosId", id() + "-salvos");
    data.set("compartilhar", erro_.empty() && !celular_ ? compartilhar_.html(id()) : std::string());
    data.set("idJson", web::scriptJson(id()));
    // An interval of 0 is sent for a phone or a failed dashboard; otherwise it comes from the
    // dashboard's timer minutes.
    data.set("config", web::scriptJson({{"intervalo", erro_.empty() && !celular_ ? intervaloAtualizacao(timerMinutos_) : 0}}));
    return web::renderTemplate("dashboard/dashboard_view", data);
}

void TfmDashboard::shown(web::Context& ctx) {
    // A failed dashboard only shows its error; its panel and widgets are never started.
    if (!erro_.empty()) {
        ctx.browser().alert(web::AlertKind::Error, erro_);
        return;
    }
    if (!celular_) enviaSalvos(ctx);
    painel_.inicia(ctx, id());
    host_->iniciaTodos(ctx);
    // Filtering and the data refresh fail separately. Each failure shows an alert and stops the
    // browser's timer, and the refresh runs even when filtering failed.
    try {
        aplicaFiltros();
    } catch (const std::exception& e) {
        ctx.browser().alert(web::AlertKind::Error, std::string("Erro ao filtrar dashboard: ") + e.what());
        chama(ctx, "paraTimer");
    }
    try {
        atualizaDashboard(ctx);
    } catch (const std::exception& e) {
        ctx.browser().alert(web::AlertKind::Error, std::string("Erro ao aplicar ao atualizar dados: ") + e.what());
        chama(ctx, "paraTimer");
    }
    if (!celular_) enviaFaixa(ctx);
    chama(ctx, "focaTitulo");
}

void TfmDashboard::closing(web::Context& ctx) {
    if (celular_) return;  // a phone prepares nothing for sharing
    // What this user left prepared for sharing this dashboard goes with the page.
    db::Query compartilha("DELETE FROM DASHCOMPARTILHA WHERE SEQ_PLA_USUARIO = :USUARIO AND ID_DASHBOARD = :DASHBOARD");
    compartilha.text("USUARIO", ctx.valores().UsuarioLogado).text("DASHBOARD", idDashboard_);
    try {
        if (!idDashboard_.empty()) ctx.db().execute(compartilha);
    } catch (const std::exception& e) {
        spdlog::error("ao fechar o dashboard {}: {}", idDashboard_, e.what());
    }
}

void TfmDashboard::aplicaFiltros() {
    // `estado_` is recomputed from the panel and card texts, then pushed into every query the host
    // holds.
    estado_ = painel_.estado(textosCards_);
    for (const auto& query : host_->queries()) PainelFiltros::aplica(estado_, *query);
}

void TfmDashboard::atualizaDashboard(web::Context& ctx, bool renova) {
    // `renova` is true only from the refresh button.
    host_->executaTodasEmSegundoPlano(ctx, renova);
    if (host_->queries().empty()) avisaAtualizado(ctx);  // otherwise once the last query landed
}

// "Atualizado às" tells when the least fresh rows shown were read from the
// database (they may come from the cache), in the browser's own clock format.
void TfmDashboard::avisaAtualizado(web::Context& ctx) {
    // With no read time from the host, the current time is shown. A read 1.5 s after the epoch is
    // sent as "1500" milliseconds.
    const auto lidasEm = host_->lidasEm().value_or(std::chrono::system_clock::now());
    chama(ctx, "atualizado", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(lidasEm.time_since_epoch()).count()));
}

// Only user and database errors become messages here; any other exception propagates.
void TfmDashboard::filtraERecarrega(web::Context& ctx) {
    try {
        aplicaFiltros();
        atualizaDashboard(ctx);
        if (!celular_) enviaFaixa(ctx);
    } catch (const web::UserError& e) {
        mostraErro(ctx, e.what());
    } catch (const db::DbError& e) {
        mostraErro(ctx, e.what());
    }
}

void TfmDashboard::mostraErro(web::Context& ctx, const std::string& texto) {
    // A growl at a phone's width covers the widgets it is about: the phone gets a box.
    if (celular_)
        ctx.browser().alert(web::AlertKind::Error, texto);
    else
        ctx.browser().growl(web::GrowlKind::Error, texto);
}

void TfmDashboard::widget(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    // A "filtra" widget event first goes through the panel. A value it rejects stops the event
    // before the host sees it.
    if (e.param("evento") == "filtra") {
        try {
            painel_.recebe(e);
        } catch (const web::UserError& erro) {
            mostraErro(ctx, erro.what());
            return;
        }
    }
    host_->evento(ctx, e);
}

// "Exportar excel" of the widget menu.
void TfmDashboard::exportar(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    exportaWidget(ctx, *host_, e.param("widget"), planilhaPedida(e.param("formato")));
}

void TfmDashboard::filtrar(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    try {
        painel_.recebe(e);
    } catch (const web::UserError& erro) {
        mostraErro(ctx, erro.what());
        return;
    }
    filtraERecarrega(ctx);
}

void TfmDashboard::limparFiltros(web::Context& ctx, const web::Event&) {
    if (!erro_.empty()) return;
    // After clearing, the default set is selected again, as in `create`.
    painel_.limpa(ctx, id());
    salvoSelecionado_.clear();
    for (const ConjuntoSalvo& s : salvos_)
        if (s.padrao) salvoSelecionado_ = s.id;
    enviaSalvos(ctx);
    filtraERecarrega(ctx);
}

// The button always reads again, and what it reads refreshes the cache for everyone.
void TfmDashboard::atualizar(web::Context& ctx, const web::Event&) {
    if (!erro_.empty()) return;
    atualizaDashboard(ctx, true);
}

void TfmDashboard::timer(web::Context& ctx, const web::Event&) {
    if (!erro_.empty()) return;
    try {
        atualizaDashboard(ctx);
    } catch (const std::exception& e) {
        ctx.browser().alert(web::AlertKind::Error, std::string("Erro ao aplicar refresh automático na dashboard: ") + e.what());
        chama(ctx, "paraTimer");
    }
}

void TfmDashboard::filtroSalvo(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    const std::string escolhido = e.param("id");
    // An empty id only clears the selection; the filters stay as they are.
    if (escolhido.empty()) {
        salvoSelecionado_.clear();
        enviaSalvos(ctx);
        return;
    }
    // Only a set the list offered: its ID is then bound as a number of this user's.
    if (std::none_of(salvos_.begin(), salvos_.end(), [&](const ConjuntoSalvo& s) { return s.id == escolhido; }))
        throw web::UserError("Filtro salvo não encontrado.");
    // The set's values are loaded into the panel before the list and dashboard are refreshed.
    painel_.carregaSalvo(ctx, id(), escolhido);
    salvoSelecionado_ = escolhido;
    enviaSalvos(ctx);
    filtraERecarrega(ctx);
}

void TfmDashboard::removerFiltro(web::Context& ctx, const web::Event&) {
    // With no set selected there is nothing to remove.
    if (!erro_.empty() || salvoSelecionado_.empty()) return;
    try {
        // The list is read again whatever the removal's outcome.
        if (!removeConjuntoSalvo(ctx.db(), ctx.valores().UsuarioLogado, idDashboard_, salvoSelecionado_))
            ctx.browser().alert(web::AlertKind::Error, "Filtro salvo não encontrado.");
    } catch (const db::DbError& e) {
        ctx.browser().alert(web::AlertKind::Error, std::string("Erro ao remover filtro salvo: ") + e.what());
    }
    try {
        leSalvos(ctx);
    } catch (const db::DbError& e) {
        ctx.browser().alert(web::AlertKind::Error, entreAspas("Erro ao abrir query do filtro de usuario: ", e));
    }
    // After removal the last set in the new list is selected, or none when the list is empty.
    salvoSelecionado_ = salvos_.empty() ? std::string() : salvos_.back().id;
    enviaSalvos(ctx);
}

void TfmDashboard::filtroAlterado(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    try {
        // A rejected change shows an alert and stops the browser's timer.
        painel_.listaAlterada(ctx, id(), e);
    } catch (const web::UserError& erro) {
        ctx.browser().alert(web::AlertKind::Error, erro.what());
        chama(ctx, "paraTimer");
    }
}

void TfmDashboard::salvaFiltro(web::Context& ctx, const web::Event& e) {
    if (!erro_.empty()) return;
    try {
        // The panel checks the submitted values first; a rejection shows an error and opens no
        // window.
        painel_.recebe(e);
    } catch (const web::UserError& erro) {
        mostraErro(ctx, erro.what());
        return;
    }
    // The window stores what the server checked, never values of its own browser form.
    ctx.valores().IDDashboardFiltro = idDashboard_;
    ctx.valores().ValoresFiltro = painel_.valoresFiltroUsuario();
    // The window opens at 360 by 190. Its closing calls `windowClosed`, which reads the sets
    // again.
    ctx.openWindow("fmFiltroUsuario", *this, "Filtros do usuário", {360, 190});
}

void TfmDashboard::windowClosed(web::Context& ctx) {
    if (!erro_.empty() || celular_) return;  // the phone has no list of sets to read again
    try {
        leSalvos(ctx);
    } catch (const db::DbError& e) {
        ctx.browser().alert(web::AlertKind::Error, entreAspas("Erro ao abrir query do filtro de usuario: ", e));
    }
    enviaSalvos(ctx);
}

void TfmDashboard::enviaFaixa(web::Context& ctx) {
    // The summary text is kept in `resumo_` as well as drawn into the strip.
    const ParesFiltro pares = painel_.resumo();
    resumo_ = resumoFiltros(pares);
    ctx.browser().replace(id() + "-faixa", faixaFiltros(id() + "-faixa", pares));
}

void TfmDashboard::enviaSalvos(web::Context& ctx) {
    web::TemplateData lista{web::TemplateData::type::list};
    // `padrao` tells whether the selected set is the default. It stays false when nothing is
    // selected or the selected id is not listed.
    bool padrao = false;
    for (const ConjuntoSalvo& s : salvos_) {
        web::TemplateData item;
        item.set("id", s.id);
        item.set("descricao", s.descricao);
        item.set("selecionado", s.id == salvoSelecionado_);
        if (s.id == salvoSelecionado_) padrao = s.padrao;
        lista.push_back(item);
    }
    web::TemplateData data;
    data.set("id", id() + "-salvos");
    data.set("salvos", lista);
    data.set("padrao", padrao);
    data.set("temSelecao", !salvoSelecionado_.empty());
    ctx.browser().replace(id() + "-salvos", web::renderTemplate("dashboard/dashboard_view_saved", data));
}

void TfmDashboard::compartilhar(web::Context& ctx, const web::Event&) {
    // This and the sharing handlers below do nothing on a failed dashboard and pass
    // `compartilhado()` to `compartilhar_`.
    if (erro_.empty()) compartilhar_.abre(ctx, compartilhado());
}

void TfmDashboard::buscaDestinatario(web::Context& ctx, const web::Event& e) {
    if (erro_.empty()) compartilhar_.busca(ctx, compartilhado(), e);
}

void TfmDashboard::escolheDestinatario(web::Context& ctx, const web::Event& e) {
    if (erro_.empty()) compartilhar_.escolhe(ctx, compartilhado(), e);
}

void TfmDashboard::limparDestinatarios(web::Context& ctx, const web::Event&) {
    if (erro_.empty()) compartilhar_.limpa(ctx, compartilhado());
}

void TfmDashboard::compartilharPede(web::Context& ctx, const web::Event& e) {
    if (erro_.empty()) compartilhar_.pede(ctx, compartilhado(), e);
}

void TfmDashboard::enviaImagem(web::Context& ctx, const web::Event& e) {
    if (erro_.empty()) compartilhar_.recebeImagem(ctx, compartilhado(), e);
}

void TfmDashboard::chama(web::Context& ctx, const std::string& funcao, const std::string& argumento) {
    chamaTela(ctx, id(), funcao, argumento);
}

VBI_REGISTER_SCREEN(TfmDashboard);

}  // namespace vbi::dashboard
