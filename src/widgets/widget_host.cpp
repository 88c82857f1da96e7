/*
 * Owns a screen's widgets and the queries behind them, and drives every exchange with the browser
 * about them. abreIndicador builds a widget on the query that queryDe finds or makes for its
 * catalogue query, and inicia or iniciaTodos then sends each widget its data. Background runs go
 * out through executaEmSegundoPlano: envia hands a query to the pool while the session has places,
 * otherwise it waits in aguardando_, and its execucoes_ entry lets chegou accept only the latest
 * run, send a changed statement again and then drain the queue. Browser events come in through
 * evento, which first finds the widget by its id.
 */
#include "widgets/widget_host.hpp"

#include <algorithm>

#include "common/default_parameters.hpp"
#include "common/query_time_limit.hpp"
#include "common/read_cache_settings.hpp"
#include "database/error.hpp"
#include "web/errors.hpp"

namespace vbi::widgets {
namespace {

constexpr const char* kSemDados = "Sem dados";

// Two binds match only with the same SQL and, value by value, the same kind and wire text, so
// equal text of a different kind counts as a change.
bool mesmoEnvio(const db::BoundStatement& a, const db::BoundStatement& b) {
    if (a.sql != b.sql || a.values.size() != b.values.size()) return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i].kind() != b.values[i].kind() || a.values[i].wireText() != b.values[i].wireText()) return false;
    return true;
}

// "12" gives 12; "12a" stops at the letter and gives -1, and empty or out-of-range text makes stoi
// throw, which also gives -1.
int inteiro(const std::string& texto) {
    try {
        size_t fim = 0;
        const int valor = std::stoi(texto, &fim);
        return fim == texto.size() ? valor : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// The stored position is always kept, but a zero or negative width or height takes the kind's
// size: a table opened with {10, 20, 0, 0} sits at 10,20 at 600 by 350.
void tamanho(Widget& widget, const OpcoesWidget& opcoes, int largura, int altura) {
    widget.geometria = opcoes.geometria;
    if (widget.geometria.largura <= 0 || widget.geometria.altura <= 0) {
        widget.geometria.largura = largura;
        widget.geometria.altura = altura;
    }
    widget.movel = opcoes.movel;
}

}  // namespace

Widget* WidgetHost::abreIndicador(web::Context& ctx, const DefinicaoIndicador& definicao, const OpcoesWidget& opcoes) {
    const std::string tipo = definicao.tipo();
    // Checked before ++linhas_, so an indicator of another type uses no number.
    if (tipo != "Grafico" && tipo != "Card" && tipo != "Tabela" && tipo != "Progress") return nullptr;
    ++linhas_;
    ListaIndicador itens = carregaItensIndicador(ctx.db(), definicao.id());
    // linhas_ is already raised here, so the first indicator on a page names a new query
    // "query_<id>_1"; a second indicator on the same catalogue query gets the existing one and its
    // number goes unused.
    QueryIndicador* query = &queryDe(ctx, definicao, !opcoes.semDados);
    const std::string id = ctx.session().newElementId("widget");
    std::unique_ptr<Widget> widget;
    if (tipo == "Grafico") {
        auto grafico = std::make_unique<TpanelBI>(id, definicao, std::move(itens), query);
        grafico->Legenda = definicao.ligado("GRAF_LEGEND");
        grafico->VlrPorcentagem = definicao.ligado("LABEL_PERCENT");
        tamanho(*grafico, opcoes, 600, 400);
        widget = std::move(grafico);
    } else if (tipo == "Card") {
        auto card = std::make_unique<TCardBI>(id, definicao, std::move(itens), query);
        card->CorTopo = definicao.valor("CORTOPO_CARD");
        card->LoadImage = definicao.valor("IMG_CARD");
        tamanho(*card, opcoes, 300, 200);
        widget = std::move(card);
    } else if (tipo == "Tabela") {
        auto tabela = std::make_unique<TTableBI>(id, definicao, std::move(itens),
                                                 carregaFaixasIndicador(ctx.db(), definicao.id()), query);
        tamanho(*tabela, opcoes, 600, 350);
        widget = std::move(tabela);
    } else {
        auto circulo = std::make_unique<TProgressCircle>(ctx.db(), id, definicao, std::move(itens), query);
        circulo->CorProgress = definicao.valor("COR_PROGRESS");
        circulo->PercValor = definicao.ligado("LABEL_PERCENT");
        circulo->Rotacao = definicao.ligado("ANIMA_PROGRESS");
        tamanho(*circulo, opcoes, 300, 300);
        widget = std::move(circulo);
    }
    // Every kind takes its title from DESCRICAO.
    widget->titulo = definicao.valor("DESCRICAO");
    widgets_.push_back(std::move(widget));
    return widgets_.back().get();
}

// The card has no items and no query, so semDados, atualiza and estado never reach it; its
// definition carries only the filter's id as ID.
TCardBI& WidgetHost::abreCardFiltro(web::Context& ctx, const std::string& idFiltro, const std::string& titulo,
                                    const std::string& dica, const OpcoesWidget& opcoes) {
    ++linhas_;
    DefinicaoIndicador definicao;
    definicao.colunas["ID"] = idFiltro;
    auto card = std::make_unique<TCardBI>(ctx.session().newElementId("widget"), std::move(definicao), ListaIndicador{}, nullptr);
    card->titulo = titulo;
    card->Dica = dica;
    card->CorTopo = "$00B48246";  // steel blue
    card->IndicadorFiltro = true;
    tamanho(*card, opcoes, 300, 200);
    // Taken before the unique_ptr moves into widgets_; the card's address does not change with it,
    // so the reference holds while the widget stays open.
    TCardBI& placed = *card;
    widgets_.push_back(std::move(card));
    return placed;
}

QueryIndicador& WidgetHost::queryDe(web::Context& ctx, const DefinicaoIndicador& definicao, bool executar) {
    const std::string idConsulta = definicao.idConsulta();
    // One query per catalogue query: a later indicator on the same ID_CONSULTA shares this one,
    // its parameters and its rows.
    if (QueryIndicador* existente = localizaQueryConsulta(queries_, idConsulta)) return *existente;
    // try_emplace reads the formats from the database only the first time an ID_CONSULTA is seen
    // on this page.
    auto [formatos, novo] = formatos_.try_emplace(idConsulta);
    if (novo) formatos->second = formatosDaConsulta(ctx.db(), idConsulta);
    auto query = std::make_unique<QueryIndicador>("query_" + idConsulta + "_" + std::to_string(linhas_), idConsulta,
                                                  definicao.valor("QUERY"), formatos->second);
    // Parameters are set before the run; if the run throws, the unique_ptr frees the query before
    // it is stored.
    parametrosIniciais(ctx, *query);
    if (executar) {
        try {
            query->abre(ctx.db(), tempoLimiteConsulta(ctx.config()), politica(ctx, false));
        } catch (const db::DbError& erro) {
            throw ErroQueryIndicador(erro.what());
        }
    }
    queries_.push_back(std::move(query));
    return *queries_.back();
}

void WidgetHost::parametrosIniciais(web::Context& ctx, QueryIndicador& query) {
    // Order matters, as a later step overwrites an earlier one on the same parameter: defaults and
    // the logged user first, then the page's filters, then the filter boxes of every table on this
    // query.
    aplicaParametrosPadrao(query.query(), ctx.valores().UsuarioLogado);
    if (aplicaFiltrosDaPagina) aplicaFiltrosDaPagina(ctx, query);
    for (const auto& widget : widgets_) {
        if (widget->query() != &query) continue;
        const auto filtros = filtrosColuna_.find(widget->elementId());
        if (filtros == filtrosColuna_.end()) continue;
        // Each box's text is wrapped in % on both sides, so "ab" is bound as "%ab%".
        for (const auto& [campo, texto] : filtros->second) query.query().text(campo, "%" + texto + "%");
    }
}

std::string WidgetHost::moldura(const Widget& widget) const { return widget.moldura(); }

void WidgetHost::inicia(web::Context& ctx, const Widget& widget) {
    std::vector<web::Library> bibliotecas = {widget.biblioteca()};
    // Movable is loaded only for a widget the user may drag.
    if (widget.movel) bibliotecas.push_back(web::Library::Movable);
    ctx.browser().load(web::libraryFiles(bibliotecas));
    ctx.browser().widget("init", widget.elementId(), widget.tipo(), screenId_, widget.dados());
    semDados(ctx, widget);
}

void WidgetHost::semDados(web::Context& ctx, const Widget& widget) {
    const QueryIndicador* query = widget.query();
    // Only an opened query with no rows: a query made but not run (semDados) shows no state.
    if (query && query->aberta() && query->linhas().empty()) estado(ctx, widget, "vazio", kSemDados);
}

void WidgetHost::iniciaTodos(web::Context& ctx) {
    std::vector<web::Library> bibliotecas;
    for (const auto& widget : widgets_) {
        bibliotecas.push_back(widget->biblioteca());
        if (widget->movel) bibliotecas.push_back(web::Library::Movable);
    }
    // Every library goes in one load ahead of all the inits, so each widget kind is present when
    // its init arrives.
    ctx.browser().load(web::libraryFiles(bibliotecas));
    for (const auto& widget : widgets_) {
        ctx.browser().widget("init", widget->elementId(), widget->tipo(), screenId_, widget->dados());
        semDados(ctx, *widget);
    }
}

void WidgetHost::executa(web::Context& ctx, QueryIndicador& query) {
    // Runs in the request and lets a DbError reach the caller; it does not go through execucoes_,
    // so a background run of the same query is not told of it.
    query.abre(ctx.db(), tempoLimiteConsulta(ctx.config()), politica(ctx, false));
    atualiza(ctx, query);
}

db::PoliticaLeitura WidgetHost::politica(web::Context& ctx, bool renova) const {
    // Nenhum stays Nenhum even with renova, so an editor's canvas always reads; otherwise renova
    // turns the screen's usage into Renova.
    const db::UsoCache uso = usoCache == db::UsoCache::Nenhum ? usoCache : renova ? db::UsoCache::Renova : usoCache;
    return politicaLeitura(ctx.config(), uso);
}

std::optional<std::chrono::system_clock::time_point> WidgetHost::lidasEm() const {
    std::optional<std::chrono::system_clock::time_point> maisAntiga;
    for (const auto& query : queries_)
        if (query->aberta() && (!maisAntiga || query->lidaEm() < *maisAntiga)) maisAntiga = query->lidaEm();
    return maisAntiga;
}

void WidgetHost::atualiza(web::Context& ctx, const QueryIndicador& query) {
    for (const auto& widget : widgets_)
        if (widget->query() == &query)
            ctx.browser().widget("update", widget->elementId(), widget->tipo(), screenId_, widget->dados());
    // The "vazio" state follows the update, so the empty frame replaces the drawn data.
    if (query.linhas().empty()) estado(ctx, query, "vazio", kSemDados);
}

void WidgetHost::estado(web::Context& ctx, const Widget& widget, const std::string& estado, const std::string& texto) {
    // The replace handler keeps invalid UTF-8 in a database message from throwing while the state
    // is written.
    const std::string dados = nlohmann::json{{"estado", estado}, {"texto", texto}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ctx.browser().widget("estado", widget.elementId(), widget.tipo(), screenId_, dados);
}

void WidgetHost::estado(web::Context& ctx, const QueryIndicador& query, const std::string& estado, const std::string& texto) {
    for (const auto& widget : widgets_)
        if (widget->query() == &query) this->estado(ctx, *widget, estado, texto);
}

void WidgetHost::executaTodasEmSegundoPlano(web::Context& ctx, bool renova) {
    std::vector<QueryIndicador*> todas;
    for (const auto& query : queries_) todas.push_back(query.get());
    executaEmSegundoPlano(ctx, todas, renova);
}

void WidgetHost::executaEmSegundoPlano(web::Context& ctx, const std::vector<QueryIndicador*>& queries, bool renova) {
    std::vector<QueryIndicador*> distintas;
    for (QueryIndicador* query : queries)
        if (query && std::find(distintas.begin(), distintas.end(), query) == distintas.end()) distintas.push_back(query);
    // A query on its way is not sent again: a changed statement runs when the
    // running one lands (chegou), and nobody waits for the old one's rows any
    // more; a waiting one takes the statement as it leaves.
    bool recusada = false;
    for (QueryIndicador* query : distintas) {
        if (const auto emVoo = execucoes_.find(query); emVoo != execucoes_.end()) {
            // The changed statement is not sent now: dropping the hold lets the running read go,
            // and chegou sees the same difference and sends again.
            if (!mesmoEnvio(emVoo->second.enviado, query->query().bind())) emVoo->second.interesse.reset();
            continue;
        }
        // A query already waiting in aguardando_ binds its statement only when it leaves, so it
        // needs nothing here.
        if (emExecucao(*query)) continue;
        estado(ctx, *query, "carregando");
        // Only runs on their way count toward the session's limit; a refused send has already
        // shown its error.
        if (static_cast<int>(execucoes_.size()) < ctx.trabalhosSimultaneos()) recusada |= !envia(ctx, *query, renova);
        else aguardando_.push_back({query, renova});
    }
    // With no run left on its way after a refusal no chegou will follow, so the end is checked
    // here or aoTerminarExecucoes would never be called.
    if (recusada) terminaSeNadaFalta(ctx);
}

void WidgetHost::terminaSeNadaFalta(web::Context& ctx) {
    if (execucoes_.empty() && aguardando_.empty() && aoTerminarExecucoes) aoTerminarExecucoes(ctx);
}

void WidgetHost::enviaAguardando(web::Context& ctx) {
    // First in, first out; a refusal here is left to envia, which already removed the entry and
    // showed the error, and the loop goes on to the next.
    while (!aguardando_.empty() && static_cast<int>(execucoes_.size()) < ctx.trabalhosSimultaneos()) {
        const Aguardando proxima = aguardando_.front();
        aguardando_.pop_front();
        envia(ctx, *proxima.query, proxima.renova);
    }
}

bool WidgetHost::envia(web::Context& ctx, QueryIndicador& query, bool renova) {
    // Each send gets a new number, and the entry replaces any earlier one for the query, so only
    // the latest run is accepted.
    const long long numero = ++execucoesIniciadas_;
    db::Query copia = query.copia();
    // The page holds the only strong reference, kept in the execucoes_ entry; the read gets a weak
    // one as dono, so resetting or erasing the entry lets go of the run.
    auto interesse = std::make_shared<char>();
    execucoes_[&query] = {numero, copia.bind(), interesse};
    // The work reaches nothing of the page: a copy of the statement, the
    // process's reads, the time-out and the page's hold. The completion finds
    // the host and the query again.
    web::Trabalho trabalho = [copia = std::move(copia), &leituras = db::leiturasDe(ctx.db()),
                              segundos = tempoLimiteDashboard(ctx.config()), regra = politica(ctx, renova),
                              dono = std::weak_ptr<const void>(interesse), vivo = std::weak_ptr<bool>(vivo_), host = this,
                              alvo = &query, numero]() -> web::Conclusao {
        // The work runs away from the page and leaves its result in a Chegada shared with the
        // completion it returns.
        auto chegada = std::make_shared<Chegada>();
        try {
            chegada->leitura = leituras.le(copia, segundos, regra, dono);
            chegada->enviada = chegada->leitura.enviada;
        } catch (const std::exception& e) {
            chegada->erro = e.what();
            // A failure whose message is empty still gets text, so chegou's erro.empty() test
            // never takes it for rows.
            if (chegada->erro.empty()) chegada->erro = "erro desconhecido";
            chegada->enviada = true;
        }
        return [vivo, host, alvo, numero, chegada](web::Context& ctx) {
            // The host and the query are reached only while vivo_ lives; a freed host leaves the
            // completion with nothing to do.
            if (vivo.expired()) return;
            host->chegou(ctx, *alvo, numero, *chegada);
        };
    };
    try {
        ctx.emSegundoPlano(screenId_, std::move(trabalho));
    } catch (const web::UserError& cheia) {
        // The session's queue is full: the widgets say so, and a later refresh tries again.
        execucoes_.erase(&query);
        estado(ctx, query, "erro", cheia.what());
        return false;
    }
    return true;
}

void WidgetHost::chegou(web::Context& ctx, QueryIndicador& query, long long numero, const Chegada& chegada) {
    // Only the run this host is waiting for, of a query it still holds (a
    // query freed with its last widget may share its address with a newer one).
    const auto emVoo = execucoes_.find(&query);
    if (emVoo == execucoes_.end() || emVoo->second.numero != numero) return;
    // Counted before the checks below, so a run whose rows are thrown away still counts when it
    // sent the statement.
    if (chegada.enviada) query.contaEnvio();
    const bool mudou = !mesmoEnvio(emVoo->second.enviado, query.query().bind());
    // Erased before envia, which writes a new entry with a new number, and before the queue is
    // drained, so this place counts as free.
    execucoes_.erase(emVoo);
    if (mudou) {
        envia(ctx, query, false);  // its place is free again
    } else if (chegada.erro.empty()) {
        query.instala(chegada.leitura);
        atualiza(ctx, query);
    } else {
        // The error passes through ErroQueryIndicador so frames and growl show the same prefixed
        // text.
        const std::string texto = ErroQueryIndicador(chegada.erro).what();
        estado(ctx, query, "erro", texto);
        ctx.browser().growl(web::GrowlKind::Error, texto);
    }
    // A place has just been freed, so a waiting query may go before the end is checked.
    enviaAguardando(ctx);
    terminaSeNadaFalta(ctx);
}

void WidgetHost::fecha(web::Context& ctx, const Widget& widget) {
    const auto it = std::find_if(widgets_.begin(), widgets_.end(), [&](const auto& w) { return w.get() == &widget; });
    if (it == widgets_.end()) return;
    ctx.browser().widget("dispose", widget.elementId(), widget.tipo(), screenId_, "");
    // Read before the widget is destroyed, and compared only by address afterwards.
    const QueryIndicador* query = widget.query();
    filtrosColuna_.erase(widget.elementId());
    widgets_.erase(it);
    // A query no widget shows any more is dropped with its rows.
    if (query && std::none_of(widgets_.begin(), widgets_.end(), [&](const auto& w) { return w->query() == query; })) {
        // Erasing the entry drops the page's hold on a run still on its way; if that run lands,
        // chegou finds no entry and ignores it.
        execucoes_.erase(query);
        std::erase_if(aguardando_, [&](const Aguardando& a) { return a.query == query; });
        std::erase_if(queries_, [&](const auto& q) { return q.get() == query; });
    }
}

void WidgetHost::fechaTodos(web::Context& ctx) {
    while (!widgets_.empty()) fecha(ctx, *widgets_.back());
}

Widget* WidgetHost::widget(const std::string& elementId) const {
    for (const auto& widget : widgets_)
        if (widget->elementId() == elementId) return widget.get();
    return nullptr;
}

void WidgetHost::evento(web::Context& ctx, const web::Event& e) {
    // A widget freed since the browser sent the event (a preview replaced) has nothing to do.
    Widget* alvo = widget(e.param("widget"));
    if (!alvo) return;
    const std::string evento = e.param("evento");
    if (evento == "resize" || evento == "move") {
        if (evento == "resize") alvo->redimensiona(e.param("w"), e.param("h"));
        else alvo->move(e.param("x"), e.param("y"));
        // aoMover runs even when the numbers did not read and the geometry stayed as it was.
        if (aoMover) aoMover(ctx, *alvo);
    } else if (auto* grafico = dynamic_cast<TpanelBI*>(alvo); grafico && evento == "serie") {
        // Series and index are checked by the chart; inteiro's -1 stands for unreadable text.
        const auto ponto = grafico->ponto(inteiro(e.param("serie")), inteiro(e.param("indice")));
        if (ponto && aoClicar) {
            std::string agrupador;
            for (const MembroLista& item : grafico->itens())
                if (campoItem(item, "AGRUPADOR") == "1") agrupador = campoItem(item, "CAMPO");
            aoClicar(ctx, *grafico, {.campo = agrupador, .valor = ponto->categoria, .serie = ponto->serie, .valorSerie = ponto->valor});
        }
    } else if (auto* tabela = dynamic_cast<TTableBI*>(alvo)) {
        if (evento == "clique") {
            const auto celula = tabela->celula(inteiro(e.param("linha")), inteiro(e.param("coluna")));
            if (celula && aoClicar) aoClicar(ctx, *tabela, {.campo = celula->campo, .valor = celula->valor, .serie = {}, .valorSerie = {}});
        } else if (evento == "filtro") {
            filtroColuna(ctx, *tabela, e);
        } else if (evento == "limpaFiltros") {
            limpaFiltros(ctx, *tabela);
        }
    } else if (auto* card = dynamic_cast<TCardBI*>(alvo); card && card->IndicadorFiltro && evento == "filtra") {
        if (aoFiltrarCard) aoFiltrarCard(ctx, *card, e.param("valor"));
    }
}

void WidgetHost::filtroColuna(web::Context& ctx, TTableBI& tabela, const web::Event& e) {
    // A column without a filter box, or an unreadable number, gives none, and nothing happens.
    const auto campo = tabela.campoFiltravel(inteiro(e.param("coluna")));
    QueryIndicador* query = tabela.query();
    if (!campo || !query) return;
    if (!query->temParametro(*campo)) {
        ctx.browser().alert(web::AlertKind::Error, "Parâmetro '" + *campo + "' não encontrado na consulta do indicador.");
        return;
    }
    // Saved so that a failed run can put the parameter back as it was.
    const db::SqlValue anterior = query->query().paramValue(*campo);
    const std::string texto = e.param("texto");
    query->query().text(*campo, "%" + texto + "%");
    try {
        executa(ctx, *query);
        // Remembered only after the run succeeded, so parametrosIniciais binds it again whenever
        // the page's filters are set.
        filtrosColuna_[tabela.elementId()][*campo] = texto;
    } catch (const db::DbError& erro) {
        query->query().param(*campo, anterior);  // the grid keeps the rows it shows
        ctx.browser().alert(web::AlertKind::Error, erro.what());
    }
}

// Only this table's filter boxes are emptied: the query takes its defaults,
// the page's filters and the other tables' boxes again, so a dashboard filter
// the panel still shows stays applied, and a parameter bound to the user stays
// the user's.
void WidgetHost::limpaFiltros(web::Context& ctx, TTableBI& tabela) {
    QueryIndicador* query = tabela.query();
    if (!query) return;
    // Erased before the parameters are rebuilt, so this table's boxes are not bound again; on a
    // failed run the boxes stay cleared while the grid keeps its old rows.
    filtrosColuna_.erase(tabela.elementId());
    parametrosIniciais(ctx, *query);
    try {
        executa(ctx, *query);
    } catch (const db::DbError& erro) {
        ctx.browser().alert(web::AlertKind::Error, erro.what());
    }
}

}  // namespace vbi::widgets
