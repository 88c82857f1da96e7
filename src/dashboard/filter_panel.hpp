#pragma once
// The filter panel of a dashboard: one control per DASHFILTROS row, the
// options the server offered for each list, and the substitution of the
// chosen values into the indicator queries. What the browser gets is the
// controls' HTML, their options and their values; the filter state (SQL
// fragments) never leaves the server, and every value a viewer gives reaches
// SQL only as a quoted literal in the "{...}" slot of the row's CODIGO or as
// a bound parameter.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/filter_clock.hpp"
#include "dashboard/filter_controls.hpp"
#include "dashboard/filter_rows.hpp"
#include "dashboard/filter_state.hpp"
#include "web/browser_libraries.hpp"
#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::dashboard {

// The event a list sends when the viewer changes it (parameter "controle": its
// name); the host passes it to `listaAlterada`.
inline constexpr const char* kEventoFiltroAlterado = "filtroAlterado";

class PainelFiltros {
public:
    explicit PainelFiltros(Relogio relogio = relogioDoSistema()) : relogio_(std::move(relogio)) {}

    // Reads the dashboard's DASHFILTROS rows, opens the option queries
    // (SEQ_PLA_USER_LOGIN bound to the user) and gives each control its first
    // value: the user's default saved set, else the rows' defaults. Throws
    // web::UserError("Erro ao abrir query do filtro: '<db message>'").
    void cria(web::Context& ctx, const std::string& idDashboard);

    // The controls (labels, hints = MACRO, "x" buttons, names "combo<n>_<ID>"
    // and "dataPicker<n>_<ID>"), for the host's filter container.
    std::string html() const;
    std::vector<web::Library> bibliotecas() const;
    // After the HTML reached the page: starts the lists in the browser.
    void inicia(web::Context& ctx, const std::string& screenId) const;

    // The controls' values as every event of the screen carries them. A key
    // the server did not offer or an invalid date throws web::UserError and
    // changes nothing.
    void recebe(const web::Event& e);

    // The state from the controls, the real-time cards' typed texts (by
    // DASHFILTROS ID, only for cards placed on the page) and the logged-in
    // user. Throws web::UserError("Erro ao cria JSON do filtro: '...'").
    EstadoFiltros estado(const std::map<std::string, std::string>& textosCards) const;
    // Gives one indicator query the page's filters: its macros reset and set
    // from the state (exact names), its parameters bound typed. Hosts hook it
    // in as WidgetHost::aplicaFiltrosDaPagina.
    static void aplica(const EstadoFiltros& estado, widgets::QueryIndicador& query) { aplicaEstado(estado, query); }

    // A list changed in the browser (the event's "controle" names it, after
    // `recebe`): the lists whose option query uses its macro are read again,
    // keeping the choices still offered, and sent to the browser. Throws
    // web::UserError with the cause.
    void dependentes(web::Context& ctx, const std::string& screenId, const std::string& nomeControle);
    // The event of a list that changed: `recebe`, then `dependentes`. Throws
    // web::UserError("Erro ao carregar filtros do filtro: " + the cause).
    void listaAlterada(web::Context& ctx, const std::string& screenId, const web::Event& e);
    // "Limpar filtros": the default saved set's values, or every single list
    // emptied when the user has none.
    void limpa(web::Context& ctx, const std::string& screenId);
    // A saved set (FILTRO_USUARIO.ID of this user and dashboard): every
    // control takes the set's value, or none when the set has none for it.
    void carregaSalvo(web::Context& ctx, const std::string& screenId, const std::string& idFiltroUsuario);

    // {DASHFILTROS ID: value} of the controls that have one, for saving a set.
    std::string valoresFiltroUsuario() const;
    // The filter state for a drill-down: a JSON array of the members (NOME,
    // VALOR, TIPO_FILTRO, VISIVEL, TP_MACRO_PARAM) of the controls with a value
    // and the user's key; real-time texts are left out. It stays on the server.
    std::string filtroDetalhamento() const;
    // (label, shown text) of the controls with a value that is applied, in control order.
    std::vector<std::pair<std::string, std::string>> resumo() const;

    const std::vector<LinhaFiltro>& linhas() const { return linhas_; }
    const std::vector<ControleFiltro>& controles() const { return controles_; }

private:
    ControleFiltro* controle(const std::string& nome);
    const ControleFiltro* controleDaLinha(size_t linha) const;
    void abreOpcoes(web::Context& ctx, ControleFiltro& controle);
    void valoresIniciais(const FiltroSalvo& salvo);
    void tomaSalvo(const FiltroSalvo& salvo);
    void tomaSalvoComDependentes(web::Context& ctx, const FiltroSalvo& salvo);
    // Reads again the lists whose option query uses the parent's macro, when
    // the parent's value changed what that macro holds; true when any was read.
    bool atualizaDependentesDe(web::Context& ctx, const ControleFiltro& pai);
    bool recalculaDependentes(web::Context& ctx);
    void enviaValores(web::Context& ctx, const std::string& screenId) const;

    Relogio relogio_;
    std::string idDashboard_;
    std::string usuario_;
    std::vector<LinhaFiltro> linhas_;
    std::vector<ControleFiltro> controles_;
};

}  // namespace vbi::dashboard
