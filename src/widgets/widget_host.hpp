#pragma once
// The widgets of one screen (a dashboard, a drill-down tab, an editor's
// canvas or preview) and the queries behind them: one query per catalogue
// query, shared by its widgets, so that one run refreshes all of them in the
// same response. The screen routes its "widget" events here; every widget
// id, column, row or point an event names is checked against what this host
// sent.
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/shared_reads.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "widgets/card_widget.hpp"
#include "widgets/chart_widget.hpp"
#include "widgets/circle_widget.hpp"
#include "widgets/table_widget.hpp"

namespace vbi::widgets {

struct OpcoesWidget {
    Geometria geometria;     // a zero size takes the widget's own
    bool movel = false;      // dragged and resized by the user
    bool semDados = false;   // drawn empty: the query is made but not run
};

// A query that failed to run: the user reads "Erro ao abrir query do
// indicador: " and the database's message.
class ErroQueryIndicador : public web::UserError {
public:
    explicit ErroQueryIndicador(const std::string& detalhe)
        : web::UserError("Erro ao abrir query do indicador: " + detalhe), detalhe_(detalhe) {}
    const std::string& detalhe() const { return detalhe_; }

private:
    std::string detalhe_;
};

// What a click on a widget hands to the page (drill-down).
struct Clique {
    std::string campo;       // the column clicked (a table) or the grouper's (a chart)
    std::string valor;       // the value as the database holds it
    std::string serie;       // a chart's series name
    std::string valorSerie;  // a chart point's value
};

class WidgetHost {
public:
    explicit WidgetHost(std::string screenId) : screenId_(std::move(screenId)) {}
    const std::string& screenId() const { return screenId_; }

    // Opens one indicator: its items, the page's query for its catalogue query
    // (made, given its parameters' defaults and run when the page has none),
    // and the widget its TP_INDICADOR names. None for another type. A query
    // that fails to run throws ErroQueryIndicador, and nothing is kept.
    Widget* abreIndicador(web::Context& ctx, const DefinicaoIndicador& definicao, const OpcoesWidget& opcoes);
    // A real-time filter card (a dashboard filter typed in place).
    TCardBI& abreCardFiltro(web::Context& ctx, const std::string& idFiltro, const std::string& titulo,
                            const std::string& dica, const OpcoesWidget& opcoes);

    // The widget's frame, once, where the screen places it.
    std::string moldura(const Widget& widget) const;
    // After the frames reached the browser (Screen::shown): each widget's
    // library, then its data.
    void iniciaTodos(web::Context& ctx);
    void inicia(web::Context& ctx, const Widget& widget);
    // Reads the query again (through the cache when `usoCache` allows) and
    // updates every widget on it.
    void executa(web::Context& ctx, QueryIndicador& query);
    // Runs the queries in the background (web::Context::emSegundoPlano), each
    // distinct one once, read-only under the dashboards' time-out
    // ("TempoLimiteDashboard"): their widgets show the loading state now and, as
    // soon as their query answered, its rows ("Sem dados" when none), or its
    // error in their frames with an error growl while the others load. A query
    // still running from an earlier call is not sent again: for the same
    // statement that run answers both; for a changed one (the page's filters),
    // the page lets go of it at once (cancelled on the database when nobody
    // else waits for it) and the query runs once more as it lands. A page
    // hands the pool no more queries at once than one session may run
    // (web::Context::trabalhosSimultaneos); the others wait here for a place, so
    // that a page with many queries does not fill the session's queue. When the
    // queue is full all the same, the query's widgets show the request to wait.
    // Rows read less than the cache period ago answer when `usoCache` allows;
    // `renova` ("Atualizar") reads every query again and refreshes the cache.
    void executaEmSegundoPlano(web::Context& ctx, const std::vector<QueryIndicador*>& queries, bool renova = false);
    void executaTodasEmSegundoPlano(web::Context& ctx, bool renova = false);
    // True while a background run of the query has not landed (or not started).
    bool emExecucao(const QueryIndicador& query) const {
        return execucoes_.count(&query) > 0 ||
               std::any_of(aguardando_.begin(), aguardando_.end(), [&](const Aguardando& a) { return a.query == &query; });
    }
    // Frees a widget (its frame leaves the page with it) or all of them.
    void fecha(web::Context& ctx, const Widget& widget);
    void fechaTodos(web::Context& ctx);

    // The screen's "widget" event: "resize", "move", "serie" (a chart
    // point), "clique" (a table cell), "filtro" and "limpaFiltros" (a
    // table's column filters), "filtra" (a filter card's value).
    void evento(web::Context& ctx, const web::Event& e);

    const std::vector<std::unique_ptr<Widget>>& widgets() const { return widgets_; }
    const std::vector<std::unique_ptr<QueryIndicador>>& queries() const { return queries_; }
    Widget* widget(const std::string& elementId) const;

    // The page's own parameter values (dashboard filters), given to a query
    // after its defaults whenever they are set again.
    std::function<void(web::Context&, QueryIndicador&)> aplicaFiltrosDaPagina;
    std::function<void(web::Context&, Widget&, const Clique&)> aoClicar;
    std::function<void(web::Context&, Widget&)> aoMover;  // after "resize" or "move"
    std::function<void(web::Context&, TCardBI&, const std::string& valor)> aoFiltrarCard;
    // After the last background run on its way landed (the time of the last refresh).
    std::function<void(web::Context&)> aoTerminarExecucoes;
    // Whether this screen's rows may come from the result cache (a dashboard
    // being viewed) or must always be read (an editor's canvas). Runs on their
    // way are shared either way.
    db::UsoCache usoCache = db::UsoCache::Nenhum;
    // When the least fresh rows the page shows were read from the database;
    // nullopt while no query is open.
    std::optional<std::chrono::system_clock::time_point> lidasEm() const;

private:
    QueryIndicador& queryDe(web::Context& ctx, const DefinicaoIndicador& definicao, bool executar);
    void parametrosIniciais(web::Context& ctx, QueryIndicador& query);
    void filtroColuna(web::Context& ctx, TTableBI& tabela, const web::Event& e);
    void limpaFiltros(web::Context& ctx, TTableBI& tabela);
    void atualiza(web::Context& ctx, const QueryIndicador& query);
    void semDados(web::Context& ctx, const Widget& widget);
    // Hands the query to the pool; false when the session's queue refused it.
    bool envia(web::Context& ctx, QueryIndicador& query, bool renova);
    // Hands the waiting queries to the pool while this page has places left.
    void enviaAguardando(web::Context& ctx);
    // Calls aoTerminarExecucoes when no query is running or waiting.
    void terminaSeNadaFalta(web::Context& ctx);
    struct Chegada {
        db::Leitura leitura;     // no rows when the run failed
        std::string erro;
        bool enviada = false;    // this run sent the statement (a failure counts)
    };
    void chegou(web::Context& ctx, QueryIndicador& query, long long numero, const Chegada& chegada);
    db::PoliticaLeitura politica(web::Context& ctx, bool renova) const;
    // A frame's state in the browser: "carregando", "vazio", "erro" (with its text).
    void estado(web::Context& ctx, const Widget& widget, const std::string& estado, const std::string& texto = {});
    void estado(web::Context& ctx, const QueryIndicador& query, const std::string& estado, const std::string& texto = {});

    std::string screenId_;
    int linhas_ = 0;  // the running number of the rows opened
    std::vector<std::unique_ptr<QueryIndicador>> queries_;
    std::vector<std::unique_ptr<Widget>> widgets_;
    std::map<std::string, FormatosConsulta> formatos_;  // read once per page, by ID_CONSULTA
    // What each table's filter boxes hold, by widget and column field.
    std::map<std::string, std::map<std::string, std::string>> filtrosColuna_;
    // The background runs not yet landed: their number, the statement sent,
    // and the page's hold on the run (let go, the run may be cancelled).
    struct Execucao {
        long long numero;
        db::BoundStatement enviado;
        std::shared_ptr<const void> interesse;
    };
    std::map<const QueryIndicador*, Execucao> execucoes_;
    // To run once a place is free, in order; `renova` when "Atualizar" asked.
    struct Aguardando {
        QueryIndicador* query;
        bool renova;
    };
    std::deque<Aguardando> aguardando_;
    long long execucoesIniciadas_ = 0;
    // A completion that lands after its host was freed (the screen stays, the
    // page was rebuilt) finds this gone and does nothing.
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

}  // namespace vbi::widgets
