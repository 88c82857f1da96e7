/*
 * Keeps a dashboard's filter panel on the server. cria reads the filter rows, builds one control
 * for each row that gets one, loads list options by running each row's query and applies the saved
 * default set or the rows' defaults; every other method relies on the rows, user and dashboard id
 * it stores. Browser edits go through recebe. A parent list's quoted value goes into the macro of
 * each list whose query uses it, which reloads that child's options. estado, filtroDetalhamento,
 * valoresFiltroUsuario and resumo read the same controles_ to build query filters, a saved set and
 * the panel summary.
 */
#include "dashboard/filter_panel.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"
#include "common/query_time_limit.hpp"
#include "common/read_cache_settings.hpp"
#include "database/error.hpp"
#include "database/shared_reads.hpp"
#include "database/sql_scanner.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"

namespace vbi::dashboard {
namespace {

// Rows with this macro always carry the logged-in user instead of a control's value; ehUsuario
// compares it upper-cased.
constexpr const char* kUsuario = "SEQ_PLA_USER_LOGIN";

bool ehUsuario(const std::string& macro) { return maiusculas(macro) == kUsuario; }

// Saved multiple values are quoted literals; stripping the quotes turns '1','7' into 1,7 for
// separaChaves.
std::string semAspas(std::string texto) {
    std::erase(texto, '\'');
    return texto;
}

// Whether the SQL uses the macro under exactly that name.
bool usaMacro(const std::string& sql, const std::string& nome) {
    // The comparison skips each marker's first character and needs the rest to equal the name in
    // full, case included.
    for (const db::SqlMarker& m : db::findMacros(sql))
        if (sql.compare(m.offset + 1, m.length - 1, nome) == 0) return true;
    return false;
}

// The value a control gives its row's macro: quoted literals, ready for the slot.
std::string valorCitado(const ControleFiltro& c) {
    // An empty date gives an empty value, which callers read as no filter.
    if (c.tipo == TipoControle::Data) return c.data.empty() ? std::string() : db::sqlLiteral(c.data);
    return c.chavesCitadas();
}

// The value a control gives its row's parameter: the option's VALOR or the date.
std::string valorParametro(const ControleFiltro& c) {
    if (c.tipo == TipoControle::Data) return c.data;
    if (c.chaves.empty()) return {};
    if (!c.temValorOpcao) throw web::UserError("a consulta de opções do filtro não tem a coluna VALOR");
    // Only the first key's VALOR is bound; opcao finds it because seleciona keeps only keys
    // present among the options.
    return c.opcao(c.chaves.front())->valor;
}

MembroFiltro membroDe(const LinhaFiltro& linha, std::string valor) {
    return {linha.macro, std::move(valor), linha.visivel, linha.tpMacroParam, linha.tipoFiltro};
}

}  // namespace

void PainelFiltros::cria(web::Context& ctx, const std::string& idDashboard) {
    idDashboard_ = idDashboard;
    usuario_ = ctx.valores().UsuarioLogado;
    linhas_ = leLinhasFiltro(ctx.db(), idDashboard);
    controles_.clear();
    for (size_t i = 0; i < linhas_.size(); ++i) {
        const LinhaFiltro& linha = linhas_[i];
        const std::optional<TipoControle> tipo = tipoControle(linha);
        if (!tipo) continue;
        ControleFiltro c;
        c.tipo = *tipo;
        // i counts every row, so the third row gives combo3_<ID> even when earlier rows got no
        // control.
        c.nome = (*tipo == TipoControle::Data ? "dataPicker" : "combo") + std::to_string(i + 1) + "_" + linha.id;
        c.linha = i;
        c.consulta = db::Query(linha.query);
        // A list with no query has no options, so it can never hold a key.
        if (*tipo != TipoControle::Data && !linha.query.empty()) abreOpcoes(ctx, c);
        controles_.push_back(std::move(c));
    }
    const FiltroSalvo salvo = leFiltroPadrao(ctx.db(), usuario_, idDashboard_);
    valoresIniciais(salvo);
    // Dependent lists are filled only once their parents hold values; if any list reloaded, the
    // values are applied again so keys the first pass dropped for lack of an option can be taken.
    if (recalculaDependentes(ctx)) valoresIniciais(salvo);
}

void PainelFiltros::abreOpcoes(web::Context& ctx, ControleFiltro& c) {
    db::Query query = c.consulta;
    // The user is filled into a copy, so c.consulta keeps its macros for later reloads.
    query.text(kUsuario, usuario_);
    std::shared_ptr<const db::ResultSet> lidas;
    try {
        lidas = db::leiturasDe(ctx.db())
                    .le(query, tempoLimiteConsulta(ctx.config()), politicaLeitura(ctx.config(), db::UsoCache::Aceita))
                    .linhas;
    } catch (const db::DbError& erro) {
        throw web::UserError(std::string("Erro ao abrir query do filtro: '") + erro.what() + "'");
    }
    const db::ResultSet& rs = *lidas;
    const int id = rs.columnIndex("ID");
    const int descricao = rs.columnIndex("DESCRICAO");
    const int valor = rs.columnIndex("VALOR");
    // VALOR is optional; only parameter rows need it, in valorParametro.
    if (id < 0 || descricao < 0)
        throw web::UserError("Erro ao abrir query do filtro: 'a consulta de opções precisa das colunas ID e DESCRICAO'");
    c.temValorOpcao = valor >= 0;
    // Options are replaced but chaves is left as it is; callers re-select afterwards.
    c.opcoes.clear();
    for (const db::Row& r : rs)
        c.opcoes.push_back({r[id].str(), textoCampo(r[descricao]), valor >= 0 ? r[valor].str() : std::string()});
}

void PainelFiltros::valoresIniciais(const FiltroSalvo& salvo) {
    if (salvo.existe) {
        tomaSalvo(salvo);
        return;
    }
    for (ControleFiltro& c : controles_) {
        const LinhaFiltro& linha = linhas_[c.linha];
        if (c.tipo == TipoControle::Data) {
            std::optional<std::string> data = dataDaPalavra(linha.vlrPadraoData, relogio_);
            // A keyword wins; otherwise valorPadrao is read as a date when vlrPadraoData holds
            // some other text or the row has no idConsulta.
            if (!data && !linha.valorPadrao.empty() && (!linha.vlrPadraoData.empty() || linha.idConsulta.empty()))
                data = normalizaData(linha.valorPadrao);
            // An unreadable date or 01/01/1899 leaves the box empty.
            c.data = data && !dataVazia(*data) ? *data : std::string();
        } else if (c.tipo == TipoControle::Multipla) {
            c.seleciona(separaChaves(linha.valorPadrao));
        } else {
            // A single list takes the whole default as one key.
            c.seleciona({linha.valorPadrao});
        }
    }
}

void PainelFiltros::tomaSalvo(const FiltroSalvo& salvo) {
    for (ControleFiltro& c : controles_) {
        const ItemSalvo* item = salvo.item(linhas_[c.linha].id);
        // A row missing from the set clears its control.
        const std::string valor = item ? item->valor : std::string();
        if (c.tipo == TipoControle::Data) {
            const std::optional<std::string> data = normalizaData(valor);
            c.data = data && !dataVazia(*data) ? *data : std::string();
        } else {
            c.seleciona(separaChaves(semAspas(valor)));
        }
    }
}

std::string PainelFiltros::html() const {
    std::string out;
    for (const ControleFiltro& c : controles_) out += htmlControle(c, linhas_[c.linha]);
    return out;
}

std::vector<web::Library> PainelFiltros::bibliotecas() const { return {web::Library::Filtros}; }

void PainelFiltros::inicia(web::Context& ctx, const std::string& screenId) const {
    ctx.browser().script("vbi.filtros.inicia(" + web::scriptJson(screenId) + ");");
}

void PainelFiltros::enviaValores(web::Context& ctx, const std::string& screenId) const {
    nlohmann::json controles = nlohmann::json::array();
    for (const ControleFiltro& c : controles_) controles.push_back(estadoNavegador(c));
    ctx.browser().script("vbi.filtros.atualiza(" + web::scriptJson(screenId) + "," + web::scriptJson(controles) + ");");
}

ControleFiltro* PainelFiltros::controle(const std::string& nome) {
    const auto it = std::find_if(controles_.begin(), controles_.end(), [&](const ControleFiltro& c) { return c.nome == nome; });
    return it == controles_.end() ? nullptr : &*it;
}

const ControleFiltro* PainelFiltros::controleDaLinha(size_t linha) const {
    const auto it = std::find_if(controles_.begin(), controles_.end(), [&](const ControleFiltro& c) { return c.linha == linha; });
    return it == controles_.end() ? nullptr : &*it;
}

void PainelFiltros::recebe(const web::Event& e) {
    // Everything is checked before anything changes.
    std::vector<ControleFiltro> novos = controles_;
    for (ControleFiltro& c : novos) {
        // Controls whose name is absent from the event keep their value.
        if (!e.fields.contains(c.nome)) continue;
        const std::string texto = e.field(c.nome);
        const std::string& rotulo = linhas_[c.linha].descMacro;
        if (c.tipo == TipoControle::Data) {
            const std::optional<std::string> data = normalizaData(texto);
            if (!data) throw web::UserError("Data inválida no filtro '" + rotulo + "': use dd/mm/aaaa.");
            c.data = dataVazia(*data) ? std::string() : *data;
            continue;
        }
        std::vector<std::string> chaves;
        if (c.tipo == TipoControle::Lista) {
            if (!texto.empty()) chaves.push_back(texto);
        } else if (!texto.empty()) {
            // Parsing without exceptions yields a discarded value on bad JSON, which the array
            // check then rejects.
            const nlohmann::json lista = nlohmann::json::parse(texto, nullptr, false);
            if (!lista.is_array()) throw web::UserError("Valor inválido no filtro '" + rotulo + "'.");
            for (const nlohmann::json& chave : lista) {
                if (!chave.is_string()) throw web::UserError("Valor inválido no filtro '" + rotulo + "'.");
                chaves.push_back(chave.get<std::string>());
            }
        }
        // Every key must be an option; this throws, whereas seleciona would drop unknown keys.
        for (const std::string& chave : chaves)
            if (!c.opcao(chave)) throw web::UserError("Valor inválido no filtro '" + rotulo + "'.");
        c.seleciona(chaves);
    }
    controles_ = std::move(novos);
}

EstadoFiltros PainelFiltros::estado(const std::map<std::string, std::string>& textosCards) const {
    try {
        EstadoFiltros estado;
        for (size_t i = 0; i < linhas_.size(); ++i) {
            const LinhaFiltro& linha = linhas_[i];
            if (ehUsuario(linha.macro)) {
                // A real-time user row counts only when a card placed it.
                if (linha.realtime && !textosCards.count(linha.id)) continue;
                estado.push_back(membroDe(linha, linha.ehMacro() ? db::sqlLiteral(usuario_) : usuario_));
            } else if (linha.realtime) {
                const auto card = textosCards.find(linha.id);
                if (card == textosCards.end()) continue;  // no card placed: the query keeps its own value
                const std::string& texto = card->second;
                if (!linha.ehMacro()) {
                    estado.push_back(membroDe(linha, texto));
                } else if (slotDoCodigo(linha.codigo).empty()) {
                    MembroFiltro m = membroDe(linha, texto);
                    m.soEmLiteral = true;
                    estado.push_back(std::move(m));
                } else {
                    estado.push_back(membroDe(linha, texto.empty() ? std::string() : preencheSlot(linha.codigo, db::sqlLiteral(texto))));
                }
            } else if (const ControleFiltro* c = controleDaLinha(i)) {
                if (linha.ehMacro()) {
                    const std::string valor = valorCitado(*c);
                    estado.push_back(membroDe(linha, valor.empty() ? std::string() : preencheSlot(linha.codigo, valor)));
                } else if (linha.ehVisivel()) {
                    estado.push_back(membroDe(linha, valorParametro(*c)));
                }
            }
        }
        return estado;
    } catch (const std::exception& erro) {
        // Any failure, including a missing VALOR, is reported as one user error.
        throw web::UserError(std::string("Erro ao cria JSON do filtro: '") + erro.what() + "'");
    }
}

bool PainelFiltros::recalculaDependentes(web::Context& ctx) {
    bool mudou = false;
    for (const ControleFiltro& pai : controles_)
        if (pai.tipo != TipoControle::Data) mudou = atualizaDependentesDe(ctx, pai) || mudou;
    return mudou;
}

bool PainelFiltros::atualizaDependentesDe(web::Context& ctx, const ControleFiltro& pai) {
    const LinhaFiltro& linhaPai = linhas_[pai.linha];
    const std::string valor = valorCitado(pai);
    const std::string fragmento = valor.empty() ? std::string() : preencheSlot(linhaPai.codigo, valor);
    bool mudou = false;
    for (ControleFiltro& filho : controles_) {
        // Children are other non-date controls with a different macro whose option query uses the
        // parent's macro.
        if (&filho == &pai || filho.tipo == TipoControle::Data || linhas_[filho.linha].macro == linhaPai.macro) continue;
        if (!usaMacro(filho.consulta.sql(), linhaPai.macro)) continue;
        // fragmentos caches the last fragment applied; a missing entry reads as empty, so a parent
        // with no value leaves a never-reloaded child untouched.
        if (filho.fragmentos[linhaPai.macro] == fragmento) continue;
        filho.fragmentos[linhaPai.macro] = fragmento;
        filho.consulta.macro(linhaPai.macro, fragmento);
        const std::vector<std::string> marcadas = filho.chaves;
        abreOpcoes(ctx, filho);
        // The previous keys are kept only if the reloaded options still offer them.
        filho.seleciona(marcadas);
        mudou = true;
    }
    return mudou;
}

void PainelFiltros::dependentes(web::Context& ctx, const std::string& screenId, const std::string& nomeControle) {
    const ControleFiltro* pai = controle(nomeControle);
    if (!pai || pai->tipo == TipoControle::Data) throw web::UserError("Filtro desconhecido.");
    // Only direct children reload here, and the browser is updated only when one did.
    if (atualizaDependentesDe(ctx, *pai)) enviaValores(ctx, screenId);
}

void PainelFiltros::listaAlterada(web::Context& ctx, const std::string& screenId, const web::Event& e) {
    try {
        recebe(e);
        dependentes(ctx, screenId, e.param("controle"));
    } catch (const std::exception& erro) {
        throw web::UserError(std::string("Erro ao carregar filtros do filtro: ") + erro.what());
    }
}

void PainelFiltros::limpa(web::Context& ctx, const std::string& screenId) {
    const FiltroSalvo salvo = leFiltroPadrao(ctx.db(), usuario_, idDashboard_);
    if (salvo.existe) {
        tomaSalvoComDependentes(ctx, salvo);
    } else {
        for (ControleFiltro& c : controles_)
            if (c.tipo == TipoControle::Lista) c.chaves.clear();
        recalculaDependentes(ctx);
    }
    enviaValores(ctx, screenId);
}

void PainelFiltros::carregaSalvo(web::Context& ctx, const std::string& screenId, const std::string& idFiltroUsuario) {
    const FiltroSalvo salvo = leFiltroSalvo(ctx.db(), usuario_, idDashboard_, idFiltroUsuario);
    if (!salvo.existe) throw web::UserError("Filtro salvo não encontrado.");
    tomaSalvoComDependentes(ctx, salvo);
    enviaValores(ctx, screenId);
}

void PainelFiltros::tomaSalvoComDependentes(web::Context& ctx, const FiltroSalvo& salvo) {
    // A dependent list offers the set's key only once its parent holds the set's value.
    tomaSalvo(salvo);
    // The second pass runs only when some options changed.
    if (recalculaDependentes(ctx)) tomaSalvo(salvo);
}

std::string PainelFiltros::valoresFiltroUsuario() const {
    nlohmann::ordered_json valores = nlohmann::ordered_json::object();
    for (const ControleFiltro& c : controles_) {
        if (!c.temValor()) continue;
        const std::string& id = linhas_[c.linha].id;
        // ordered_json keeps control order; a single list stores its key and a multiple list its
        // quoted keys, which tomaSalvo strips back.
        if (c.tipo == TipoControle::Data) valores[id] = c.data;
        else if (c.tipo == TipoControle::Lista) valores[id] = c.chaves.front();
        else valores[id] = c.chavesCitadas();
    }
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    return valores.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PainelFiltros::filtroDetalhamento() const {
    EstadoFiltros estado;
    // Unlike estado, the user row always applies, real-time rows have no control and are skipped,
    // controls without a value are skipped, and parameters apply whether visible or not.
    for (size_t i = 0; i < linhas_.size(); ++i) {
        const LinhaFiltro& linha = linhas_[i];
        if (ehUsuario(linha.macro)) {
            estado.push_back(membroDe(linha, linha.ehMacro() ? db::sqlLiteral(usuario_) : usuario_));
            continue;
        }
        const ControleFiltro* c = controleDaLinha(i);
        if (!c || !c->temValor()) continue;
        estado.push_back(membroDe(linha, linha.ehMacro() ? preencheSlot(linha.codigo, valorCitado(*c)) : valorParametro(*c)));
    }
    return estadoJson(estado);
}

std::vector<std::pair<std::string, std::string>> PainelFiltros::resumo() const {
    std::vector<std::pair<std::string, std::string>> pares;
    for (const ControleFiltro& c : controles_) {
        const LinhaFiltro& linha = linhas_[c.linha];
        // A hidden parameter is never applied, so it is no active filter.
        if (!c.temValor() || (!linha.ehMacro() && !linha.ehVisivel())) continue;
        std::string texto = c.textoExibido();
        if (c.tipo == TipoControle::Multipla) {
            std::string separado;
            // Multiple selections are shown as "A, B" instead of "A;B".
            for (char ch : texto) separado += ch == ';' ? std::string(", ") : std::string(1, ch);
            texto = std::move(separado);
        }
        pares.emplace_back(linha.descMacro, std::move(texto));
    }
    return pares;
}

}  // namespace vbi::dashboard
