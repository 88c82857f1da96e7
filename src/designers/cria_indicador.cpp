/*
 * Edits one catalogue indicator (IDIndicadorSel) and the first series row returned for it. create
 * reads the CADINDICADOR row, the query's field names, every indicator ID as a drill-down target
 * and that series row into valores_, and render sends everything to the page as one JSON state.
 * Each page event checks its value against the options offered, updates valores_, a colour or an
 * image, recomputes habilitados_ and sends the whole state back through enviaEstado. The database
 * is written only by "Salvar", which updates the indicator row and the series row in one
 * transaction and then keeps what it wrote as the new values.
 */
#include "designers/cria_indicador.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <set>

#include "base/text.hpp"
#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"
#include "common/image_paths.hpp"
#include "common/image_size.hpp"
#include "database/error.hpp"
#include "designers/indicator_items.hpp"
#include "designers/indicator_palette.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"
#include "web/uploaded_images.hpp"

namespace vbi::designers {
namespace {

// The check boxes bound to the indicator row and to the current series.
const std::set<std::string> kMarcasIndicador = {"DRILLDOWN",   "GRAF_LEGEND",        "LABEL_PERCENT", "ANIMA_PROGRESS",
                                                "PAGINA_GRID", "TABELA_TOTAL_GERAL", "AGRUP_TABELA",  "TABELA_TOTAL_GRUPO"};
// Series check boxes that campoAlterado accepts only as "0" or "1"; the indicator set above plays
// the same part for the indicator row.
const std::set<std::string> kMarcasSerie = {"CHART_SERIE_OPOSTA", "ATIVA_TOTALIZADOR", "ATIVA_FILTRO_TABELA", "ATIVA_MEMO"};
// The columns "Salvar" writes: numbers, then texts.
const std::vector<std::string> kNumerosIndicador = {"ID_CONSULTA", "DRILLDOWN",   "ID_IND_DRILLDOWN",   "GRAF_LEGEND",
                                                    "LABEL_PERCENT", "ANIMA_PROGRESS", "PAGINA_GRID", "TABELA_TOTAL_GERAL",
                                                    "AGRUP_TABELA",  "TABELA_TOTAL_GRUPO"};
// IMG_CARD and CORTOPO_CARD are refilled from the chosen image and colour only for a Card,
// COR_PROGRESS only for a Progress; for other types they are written back as they were read.
const std::vector<std::string> kTextosIndicador = {"TP_INDICADOR", "AGRUP_CAMPO_TABELA", "CORTOPO_CARD", "IMG_CARD", "COR_PROGRESS"};
// Bound through numeroOuNulo, so an empty value is written as NULL.
const std::vector<std::string> kNumerosSerie = {"CHART_SERIE_OPOSTA", "ATIVA_TOTALIZADOR", "ATIVA_FILTRO_TABELA", "ATIVA_MEMO"};
// TP_GRAFICO and COR_SERIE are refilled from the chart choices only when the indicator is a
// Grafico.
const std::vector<std::string> kTextosSerie = {"TXT_CARD", "TIPO_TOTALIZADOR", "TXT_PROGRESS", "TP_GRAFICO", "COR_SERIE"};

// A linear search, used for the fixed option lists and for the field names and drill-down targets
// read in create.
bool oferecido(const std::vector<std::string>& opcoes, const std::string& valor) {
    return std::ranges::find(opcoes, valor) != opcoes.end();
}

// The chart test in campoAlterado compares the type to "GRAFICO" only after removeAcentos and
// maiusculas have been applied.
std::string semAcentos(const std::string& tipo) { return maiusculas(removeAcentos(tipo)); }

// Empty text becomes NULL and "12" becomes the integer 12; text that stoll throws on, such as
// "abc" or a number beyond long long, is bound unchanged as text.
db::SqlValue numeroOuNulo(const std::string& texto) {
    if (texto.empty()) return db::SqlValue::null();
    try {
        return db::SqlValue::integer(std::stoll(texto));
    } catch (const std::exception&) {
        return db::SqlValue::text(texto);  // the database says what is wrong with it
    }
}

// UPDATE of the listed columns of the row with those keys, every value bound.
void gravaLinha(db::Executor& db, const std::string& tabela, const std::map<std::string, std::string>& chaves,
                const std::map<std::string, std::string>& valores, const std::vector<std::string>& numeros,
                const std::vector<std::string>& textos) {
    // Builds, for example, "UPDATE CADINDICADOR SET ID_CONSULTA = :ID_CONSULTA, ..., TP_INDICADOR
    // = :TP_INDICADOR WHERE ID = :ID". Table and column names come from the callers' constants and
    // keys; every value goes in only as a bound parameter.
    std::string atribuicoes, condicao;
    for (const auto* colunas : {&numeros, &textos})
        for (const std::string& c : *colunas) atribuicoes += (atribuicoes.empty() ? "" : ", ") + c + " = :" + c;
    for (const auto& [chave, valor] : chaves) condicao += (condicao.empty() ? "" : " AND ") + chave + " = :" + chave;
    db::Query q("UPDATE " + tabela + " SET " + atribuicoes + " WHERE " + condicao);
    // A column missing from valores binds as an empty string, which means NULL for a number column
    // and an empty text for a text column.
    auto valor = [&](const std::string& c) {
        const auto v = valores.find(c);
        return v == valores.end() ? std::string() : v->second;
    };
    for (const std::string& c : numeros) q.param(c, numeroOuNulo(valor(c)));
    for (const std::string& c : textos) q.text(c, valor(c));
    // Key values are bound as text, which is why gravaSerie passes the series ID through
    // std::to_string.
    for (const auto& [chave, valor] : chaves) q.text(chave, valor);
    db.execute(q);
}

// Returns every column of the result set, by name, as text. create uses it to keep whole rows for
// editing and later saving.
std::map<std::string, std::string> valoresDaLinha(const db::Row& linha, const db::ResultSet& de) {
    std::map<std::string, std::string> out;
    for (const db::Column& c : de.columns()) out[c.name] = linha[c.name].str();
    return out;
}

}  // namespace

// Binds each page event to its handler; enviaImagem is registered through onUpload, which gives it
// the uploaded file in e.file.
TfmCriaIndicador::TfmCriaIndicador() {
    on("campoAlterado", &TfmCriaIndicador::campoAlterado);
    on("tipoGraficoEscolhido", &TfmCriaIndicador::tipoGraficoEscolhido);
    on("corEscolhida", &TfmCriaIndicador::corEscolhida);
    onUpload("enviaImagem", &TfmCriaIndicador::enviaImagem);
    on("btnSalvarClick", &TfmCriaIndicador::btnSalvarClick);
    on("camposSoltos", &TfmCriaIndicador::camposSoltos);
    on("serieClick", &TfmCriaIndicador::serieClick);
    on("serieMovida", &TfmCriaIndicador::serieMovida);
    on("excluirItem", &TfmCriaIndicador::excluirItem);
    on("excluirItemResposta", &TfmCriaIndicador::excluirItemResposta);
    on("btnLimpaSerieClick", &TfmCriaIndicador::btnLimpaSerieClick);
    on("btnLimpaAgrupadorClick", &TfmCriaIndicador::btnLimpaAgrupadorClick);
    on("limpaListaResposta", &TfmCriaIndicador::limpaListaResposta);
    on("faixaClick", &TfmCriaIndicador::faixaClick);
    on("faixaNovo", &TfmCriaIndicador::faixaNovo);
    on("faixaEditar", &TfmCriaIndicador::faixaEditar);
    on("faixaExcluir", &TfmCriaIndicador::faixaExcluir);
    on("faixaCancela", &TfmCriaIndicador::faixaCancela);
    on("faixaSalvar", &TfmCriaIndicador::faixaSalvar);
    on("btnVisualizarClick", &TfmCriaIndicador::btnVisualizarClick);
    on("widget", &TfmCriaIndicador::widgetEvento);
}

void TfmCriaIndicador::create(web::Context& ctx) {
    idIndicador_ = ctx.valores().IDIndicadorSel;
    descricao_ = ctx.valores().DescIndicadorSel;
    // An empty selection and a row deleted since it was chosen both throw the same message.
    if (idIndicador_.empty()) throw web::UserError("Nenhum indicador selecionado!");
    db::Query indicador("SELECT * FROM CADINDICADOR WHERE ID = :ID");
    indicador.text("ID", idIndicador_);
    const db::ResultSet linha = ctx.db().open(indicador);
    // An indicator deleted since it was chosen has nothing to edit.
    if (linha.empty()) throw web::UserError("Nenhum indicador selecionado!");
    valores_.indicador = valoresDaLinha(linha.front(), linha);
    // The query comes from the stored row. Salvar writes this value back to ID_CONSULTA, and
    // campoAlterado refuses that column, so the page cannot change an indicator's query.
    idConsulta_ = valores_.indicador["ID_CONSULTA"];

    db::Query campos("SELECT CAMPO FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID");
    campos.text("ID", idConsulta_);
    // These field names are the only values campoAlterado accepts for AGRUP_CAMPO_TABELA.
    for (const db::Row row : ctx.db().open(campos)) camposConsulta_.push_back(row["CAMPO"].str());
    // Every indicator ID, this one included, is a drill-down target that campoAlterado accepts.
    for (const db::Row row : ctx.db().open("SELECT ID FROM CADINDICADOR")) alvosDrillDown_.push_back(row["ID"].str());

    corTopo_ = corGuardada(valores_.indicador["CORTOPO_CARD"]);
    corProgress_ = corGuardada(valores_.indicador["COR_PROGRESS"]);
    valores_.imagemCard = valores_.indicador["IMG_CARD"];
    // With no series row, idSerie_ stays empty: series edits are refused and Salvar writes the
    // indicator row alone.
    const db::ResultSet series = itensDoIndicador(ctx.db(), idIndicador_, Papel::Serie);
    if (!series.empty()) {
        idSerie_ = series.front()["ID"].asInt();
        // serieGravada_ keeps the series as last written, beside the working copy in valores_.
        valores_.serie = serieGravada_ = valoresDaLinha(series.front(), series);
        corSerie_ = corGuardada(valores_.serie["COR_SERIE"]);
    }
    // false leaves the legend untouched on opening; campoAlterado passes true only when the type
    // changes into a chart.
    habilitados_ = regrasDoTipo(valores_, false);
    abaInicial_ = abaDoTipo(valores_.indicador["TP_INDICADOR"]);
    const std::string tipoDaSerie = idSerie_ ? valores_.serie["TP_GRAFICO"] : std::string();
    // A stored chart kind that is not in kTiposGrafico shows as no choice, and Salvar then refuses
    // a chart series until a kind is picked.
    valores_.tipoGrafico = oferecido(kTiposGrafico, tipoDaSerie) ? tipoDaSerie : std::string();
    preview_ = std::make_unique<PreviewIndicador>(id(), id() + "-preview");
    preview_->detalhaSobre(*this);
}

std::string TfmCriaIndicador::render(web::Context& ctx) {
    nlohmann::json campos = nlohmann::json::array();
    db::Query q("SELECT CC.CAMPO, CC.DESC_CAMPO, CC.TIPO_CAMPO FROM CONSULTACAMPO CC WHERE CC.ID_CONSULTA = :ID"
                " ORDER BY CC.ID_ORDENACAO, CC.ID");
    q.text("ID", idConsulta_);
    // Only CAMPO and DESC_CAMPO go to the page, in ID_ORDENACAO order with ID breaking ties.
    for (const db::Row row : ctx.db().open(q))
        campos.push_back({{"CAMPO", row["CAMPO"].str()}, {"DESC_CAMPO", row["DESC_CAMPO"].str()}});
    nlohmann::json alvos = nlohmann::json::array();
    for (const db::Row row : ctx.db().open("SELECT ID, DESCRICAO FROM CADINDICADOR ORDER BY DESCRICAO, ID"))
        alvos.push_back({{"ID", row["ID"].str()}, {"DESCRICAO", row["DESCRICAO"].str()}});
    web::TemplateData data;
    data.set("id", id());
    data.set("idJson", web::scriptJson(id()));
    data.set("descricao", descricao_);
    data.set("config", web::scriptJson({{"campos", campos},
                                        {"alvosDrillDown", alvos},
                                        {"tiposIndicador", kTiposIndicador},
                                        {"tiposGrafico", kTiposGrafico},
                                        {"tiposTotalizador", kTiposTotalizador},
                                        {"paleta", kPaletaIndicador},
                                        {"estado", estado(ctx)}}));
    // Cleared after the first render has put it in the state, so later states sent by enviaEstado
    // do not move the page back to the type's tab.
    abaInicial_.clear();
    return web::renderTemplate("designers/cria_indicador", data) + web::renderTemplate("designers/cria_indicador_script", data);
}

void TfmCriaIndicador::closing(web::Context&) {
    // Unsaved options are dropped with the window, as a cancelled edit.
}

// Builds the full state the page draws from; every handler sends all of it rather than only what
// changed.
nlohmann::json TfmCriaIndicador::estado(web::Context& ctx) {
    auto itens = [&](Papel papel) {
        nlohmann::json linhas = nlohmann::json::array();
        // The grouper and series lists are read again from the database on each call, while field
        // values come from valores_.
        for (const db::Row row : itensDoIndicador(ctx.db(), idIndicador_, papel))
            linhas.push_back({{"ID", row["ID"].asInt()}, {"CAMPO", row["CAMPO"].str()}, {"DESC_CAMPO", row["DESC_CAMPO"].str()}});
        return linhas;
    };
    nlohmann::json faixas = nlohmann::json::array();
    // Bands are listed only while they are open and a series exists; their values are rounded to
    // two decimals.
    if (faixasAbertas_ && idSerie_) {
        for (const db::Row row : faixasDoItem(ctx.db(), *idSerie_))
            faixas.push_back({{"ID", row["ID"].asInt()},
                              {"TIPO", row["TIPO"].str()},
                              {"COR", corGuardada(row["COR_FAIXA"].str())},
                              {"NEGRITO", row["NEGRITO"].str()},
                              {"VALOR_INI", numeroArredondado(row["VALOR_INI"].view(), 2)},
                              {"VALOR_FIM", numeroArredondado(row["VALOR_FIM"].view(), 2)},
                              {"TXT_IGUAL", row["TXT_IGUAL"].str()}});
    }
    // Indexed by ModoFaixa cast to int, so this order must follow the enum's values, with
    // Navegando at 0.
    const char* modos[] = {"navegando", "inserindo", "editando"};
    const Habilitados& h = habilitados_;
    // Without a series, both serie and idSerie are sent as JSON null.
    return {{"indicador", valores_.indicador},
            {"serie", idSerie_ ? nlohmann::json(valores_.serie) : nlohmann::json()},
            {"idSerie", idSerie_ ? nlohmann::json(*idSerie_) : nlohmann::json()},
            {"tipoGrafico", valores_.tipoGrafico},
            {"imagemCard", valores_.imagemCard},
            {"urlImagemCard", urlImagem(valores_.imagemCard)},
            {"cores", {{"topo", corTopo_}, {"progress", corProgress_}, {"serie", corSerie_}, {"faixa", corFaixa_}}},
            {"habilita",
             {{"aba", h.aba},
              {"agrupadores", h.agrupadores},
              {"series", h.series},
              {"indicadorDrillDown", h.indicadorDrillDown},
              {"campoAgrupamento", h.campoAgrupamento},
              {"totalizadorGrupo", h.totalizadorGrupo},
              {"tipoTotalizador", h.tipoTotalizador}}},
            {"aba", abaInicial_},
            {"agrupadores", itens(Papel::Agrupador)},
            {"series", itens(Papel::Serie)},
            {"faixas",
             {{"abertas", faixasAbertas_ && idSerie_},
              {"modo", modos[static_cast<int>(modoFaixa_)]},
              {"atual", idFaixa_ ? nlohmann::json(*idFaixa_) : nlohmann::json()},
              {"linhas", faixas},
              {"imagem", imagemFaixa_},
              {"urlImagem", urlImagem(imagemFaixa_)}}}};
}

void TfmCriaIndicador::enviaEstado(web::Context& ctx) {
    ctx.browser().script(fmt::format("vbi.telas[{}].estado({});", web::scriptJson(id()), web::scriptJson(estado(ctx))));
}

void TfmCriaIndicador::campoAlterado(web::Context& ctx, const web::Event& e) {
    const std::string alvo = e.param("alvo");
    const std::string coluna = e.param("coluna");
    const std::string valor = e.param("valor");
    const bool marca = valor == "0" || valor == "1";
    if (alvo == "indicador") {
        const bool aceito = (kMarcasIndicador.contains(coluna) && marca) ||
                            (coluna == "TP_INDICADOR" && oferecido(kTiposIndicador, valor)) ||
                            (coluna == "ID_IND_DRILLDOWN" && (valor.empty() || oferecido(alvosDrillDown_, valor))) ||
                            (coluna == "AGRUP_CAMPO_TABELA" && (valor.empty() || oferecido(camposConsulta_, valor)));
        if (!aceito) throw web::UserError("Valor não aceito para " + coluna + ".");
        const std::string antes = std::exchange(valores_.indicador[coluna], valor);
        // A type change reruns the full type rules, which replace every enablement, and returns
        // before the check-box rules below.
        if (coluna == "TP_INDICADOR") {
            // The legend is ticked when the type becomes a chart, not on every pass of the rules.
            habilitados_ = regrasDoTipo(valores_, semAcentos(valor) == "GRAFICO" && semAcentos(antes) != "GRAFICO");
            enviaEstado(ctx);
            return;
        }
    } else if (alvo == "serie") {
        // Series edits need a series row to write into.
        if (!idSerie_) throw web::UserError("Nenhuma série selecionada.");
        const bool aceito = (kMarcasSerie.contains(coluna) && marca) || coluna == "TXT_CARD" ||
                            (coluna == "TIPO_TOTALIZADOR" && (valor.empty() || oferecido(kTiposTotalizador, valor)));
        if (!aceito) throw web::UserError("Valor não aceito para " + coluna + ".");
        valores_.serie[coluna] = valor;
        // Turning the totaliser off also empties its kind: ATIVA_TOTALIZADOR "0" clears
        // TIPO_TOTALIZADOR.
        if (coluna == "ATIVA_TOTALIZADOR" && valor == "0") valores_.serie["TIPO_TOTALIZADOR"].clear();
    } else {
        throw web::UserError("Valor não aceito para " + coluna + ".");
    }
    // The check-box rules recompute the rest, while the tab and the series keep what the type
    // rules last set.
    Habilitados marcas = regrasDasMarcas(valores_);
    marcas.aba = habilitados_.aba;
    marcas.series = habilitados_.series;
    // "Habilita Detalhamento?" opens the groupers to a drill-down key until the type rules run again.
    marcas.agrupadores = coluna == "DRILLDOWN" ? valor == "1" : habilitados_.agrupadores;
    habilitados_ = marcas;
    enviaEstado(ctx);
}

void TfmCriaIndicador::tipoGraficoEscolhido(web::Context& ctx, const web::Event& e) {
    const std::string tipo = e.param("valor");
    if (!oferecido(kTiposGrafico, tipo)) throw web::UserError("Tipo de gráfico não aceito: " + tipo + ".");
    // Kept only in memory; Salvar copies it into TP_GRAFICO for a Grafico.
    valores_.tipoGrafico = tipo;
    enviaEstado(ctx);
}

void TfmCriaIndicador::corEscolhida(web::Context& ctx, const web::Event& e) {
    // corDaPaleta returns no value for a colour outside the palette. A band colour is accepted
    // only while a band is being inserted or edited.
    const std::optional<std::string> cor = corDaPaleta(e.param("cor"));
    const std::string paleta = e.param("paleta");
    std::string* destino = paleta == "topo" ? &corTopo_ : paleta == "progress" ? &corProgress_ : paleta == "serie" ? &corSerie_
                           : paleta == "faixa" && modoFaixa_ != ModoFaixa::Navegando ? &corFaixa_ : nullptr;
    if (!cor || !destino) throw web::UserError("Cor não aceita.");
    *destino = *cor;
    enviaEstado(ctx);
}

void TfmCriaIndicador::enviaImagem(web::Context& ctx, const web::Event& e) {
    const std::string alvo = e.param("alvo");
    // An upload is taken only where the page offers one: a card image while the card tab is
    // active, or a band image while bands are open in insert or edit mode.
    const bool card = alvo == "card" && habilitados_.aba == "card";
    const bool faixa = alvo == "faixa" && faixasAbertas_ && modoFaixa_ != ModoFaixa::Navegando;
    if (!card && !faixa) throw web::UserError("Imagem não esperada.");
    // The file is stored at once within the configured pixel limit, but only its path is kept; the
    // indicator row gets it at Salvar.
    const std::string nome = web::gravaImagemEnviada(web::pastaImagensEnviadas(ctx.config()), e.file->name, e.file->bytes,
                                                     pixelsMaximosImagem(ctx.config()));
    (card ? valores_.imagemCard : imagemFaixa_) = caminhoImagem(nome);
    enviaEstado(ctx);
}

// TXT_CARD is read from the Salvar event's fields, so a title that never sent a change event is
// still saved; it is ignored when there is no series.
void TfmCriaIndicador::tituloDigitado(const web::Event& e) {
    if (idSerie_ && e.fields.contains("TXT_CARD")) valores_.serie["TXT_CARD"] = e.field("TXT_CARD");
}

void TfmCriaIndicador::gravaSerie(db::Executor& db, const std::map<std::string, std::string>& serie) {
    // Both the series ID and the indicator ID are keys, so only a series belonging to this
    // indicator is updated.
    gravaLinha(db, "CADINDICADOR_ITENS", {{"ID", std::to_string(*idSerie_)}, {"ID_INDICADOR", idIndicador_}}, serie, kNumerosSerie,
               kTextosSerie);
}

void TfmCriaIndicador::btnSalvarClick(web::Context& ctx, const web::Event& e) {
    tituloDigitado(e);
    // Works on copies, so valores_ changes only after the write succeeds.
    std::map<std::string, std::string> indicador = valores_.indicador;
    indicador["ID_CONSULTA"] = idConsulta_;
    const std::string tipo = indicador["TP_INDICADOR"];
    // Image and top colour are applied only for a Card, and the progress colour only for a
    // Progress.
    if (tipo == "Card") {
        indicador["IMG_CARD"] = valores_.imagemCard;
        indicador["CORTOPO_CARD"] = textoDaCorEscolhida(corTopo_);
    }
    if (tipo == "Progress") indicador["COR_PROGRESS"] = textoDaCorEscolhida(corProgress_);
    std::map<std::string, std::string> serie = valores_.serie;
    if (idSerie_ && tipo == "Grafico") {
        serie["TP_GRAFICO"] = valores_.tipoGrafico;
        serie["COR_SERIE"] = textoDaCorEscolhida(corSerie_);
    }
    // A chart series needs its kind; the indicator and its series are stored
    // together or not at all, and what was typed stays on the window either way.
    bool gravado = !idSerie_ || tipo != "Grafico" || !valores_.tipoGrafico.empty();
    if (gravado) {
        try {
            ctx.db().transaction([&](db::Executor& tx) {
                gravaLinha(tx, "CADINDICADOR", {{"ID", idIndicador_}}, indicador, kNumerosIndicador, kTextosIndicador);
                if (idSerie_) gravaSerie(tx, serie);
            });
        } catch (const db::DbError&) {
            // The error's own message is dropped; the user sees only the generic alert.
            gravado = false;
        }
    }
    if (!gravado) {
        ctx.browser().alert(web::AlertKind::Error, "Erro ao salvar registro!");
        enviaEstado(ctx);
        return;
    }
    // Only now do the copies become the working values and, for the series, the saved ones.
    valores_.indicador = std::move(indicador);
    if (idSerie_) valores_.serie = serieGravada_ = std::move(serie);
    ctx.browser().alert(web::AlertKind::Success, "Registro salvo!");
    enviaEstado(ctx);
}

VBI_REGISTER_SCREEN(TfmCriaIndicador);

}  // namespace vbi::designers
