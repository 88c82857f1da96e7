// The item lists and the ranges of the indicator editor.
#include <algorithm>

#include "common/brazilian_format.hpp"
#include "database/error.hpp"
#include "designers/cria_indicador.hpp"
#include "designers/event_ids.hpp"
#include "designers/indicator_items.hpp"
#include "designers/indicator_palette.hpp"
#include "designers/renumber_order.hpp"
#include "web/errors.hpp"

namespace vbi::designers {
namespace {

// Collects the ID column of each row, in the order the rows came.
std::vector<long long> idsDe(const db::ResultSet& linhas) {
    std::vector<long long> ids;
    for (const db::Row row : linhas) ids.push_back(row["ID"].asInt());
    return ids;
}

bool contem(const std::vector<long long>& ids, long long id) { return std::ranges::find(ids, id) != ids.end(); }

// A bound of the range as the database reads it; nothing, with the analyst
// told how to write it, when the text is no number or could mean two.
std::optional<std::string> numeroDaFaixa(web::Context& ctx, const web::Event& e, const std::string& campo,
                                         const std::string& rotulo) {
    const std::string texto = e.field(campo);
    std::optional<std::string> numero = numeroDigitado(texto);
    if (!numero)
        ctx.browser().alert(web::AlertKind::Error,
                            "Valor não aceito em \"" + rotulo + "\": " + texto +
                                ". Use vírgula para os decimais e ponto só para os milhares, por exemplo 1.234,5 ou 99,5.");
    return numero;
}

}  // namespace

// Every path clears faixasAbertas_, so the range panel is closed whenever the series changes and
// must be opened again by abreFaixas; the only false return leaves idSerie_, valores_.serie and
// serieGravada_ untouched, so the unsaved edits stay on screen.
bool TfmCriaIndicador::selecionaSerie(web::Context& ctx, std::optional<long long> id) {
    // Options typed for the series left are written as the analyst moves on.
    if (idSerie_ && idSerie_ != id && valores_.serie != serieGravada_) {
        try {
            gravaSerie(ctx.db(), valores_.serie);
            // The written values become the new baseline, so a later failure cannot write them
            // twice.
            serieGravada_ = valores_.serie;
        } catch (const db::DbError&) {
            ctx.browser().alert(web::AlertKind::Error, "Erro ao salvar registro!");
            return false;
        }
    }
    idSerie_ = id;
    valores_.serie.clear();
    serieGravada_.clear();
    faixasAbertas_ = false;
    if (!id) return true;
    db::Query q("SELECT * FROM CADINDICADOR_ITENS WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(*id));
    const db::ResultSet linha = ctx.db().open(q);
    if (linha.empty()) {
        idSerie_.reset();  // removed meanwhile
        return true;
    }
    // Every column of the row is copied as text, keyed by column name, so valores_.serie mirrors
    // the stored row.
    for (const db::Column& c : linha.columns()) valores_.serie[c.name] = linha.front()[c.name].str();
    // The copy is the baseline the next call compares with to decide whether anything was edited.
    serieGravada_ = valores_.serie;
    return true;
}

void TfmCriaIndicador::abreFaixas(web::Context& ctx) {
    // The panel opens only when a series is current; the first range faixasDoItem lists becomes
    // selected, or none when the series has no ranges.
    faixasAbertas_ = idSerie_.has_value();
    modoFaixa_ = ModoFaixa::Navegando;
    idFaixa_.reset();
    if (!idSerie_) return;
    const std::vector<long long> faixas = idsDe(faixasDoItem(ctx.db(), *idSerie_));
    if (!faixas.empty()) idFaixa_ = faixas.front();
}

void TfmCriaIndicador::camposSoltos(web::Context& ctx, const web::Event& e) {
    // Any alvo other than "series" drops onto the group list.
    const bool series = e.param("alvo") == "series";
    // The server checks again that the list is enabled, whatever the browser allowed.
    if (!(series ? habilitados_.series : habilitados_.agrupadores)) throw web::UserError("Lista desabilitada.");
    // A missing "campos" counts as an empty drop.
    const nlohmann::json& soltos = e.params.value("campos", nlohmann::json::array());
    std::vector<std::string> campos;
    for (const nlohmann::json& campo : soltos) {
        // One wrong entry refuses the whole drop before anything is written, because the items are
        // added only after the loop.
        if (!campo.is_string() || std::ranges::find(camposConsulta_, campo.get<std::string>()) == camposConsulta_.end())
            throw web::UserError("Campo não pertence à consulta.");
        campos.push_back(campo.get<std::string>());
    }
    ctx.db().transaction([&](db::Executor& tx) { adicionaItens(tx, idIndicador_, series ? Papel::Serie : Papel::Agrupador, campos); });
    // Dropping series when none is current makes the first series itensDoIndicador lists the
    // current one, so its options show at once.
    if (series && !idSerie_) {
        const std::vector<long long> ids = idsDe(itensDoIndicador(ctx.db(), idIndicador_, Papel::Serie));
        if (!ids.empty()) selecionaSerie(ctx, ids.front());
    }
    enviaEstado(ctx);
}

void TfmCriaIndicador::serieClick(web::Context& ctx, const web::Event& e) {
    // The typed title is taken before selecionaSerie may write and replace the series values.
    tituloDigitado(e);
    const long long id = idDoEvento(e.param("id"));
    // Only a series of this indicator can be selected; an ID from elsewhere is refused.
    if (!contem(idsDe(itensDoIndicador(ctx.db(), idIndicador_, Papel::Serie)), id)) throw web::UserError("Série não encontrada.");
    // When writing the series left fails, nothing else changes; the state is still sent so the
    // browser shows the selection the server keeps.
    if (selecionaSerie(ctx, id)) {
        abreFaixas(ctx);
        // The chart kind comes from the series only for "Grafico" indicators and only when the
        // series stores one; otherwise the kind already chosen stays.
        if (valores_.indicador["TP_INDICADOR"] == "Grafico" && !valores_.serie["TP_GRAFICO"].empty())
            valores_.tipoGrafico = valores_.serie["TP_GRAFICO"];
        // The colour picker keeps its previous colour when the series has none.
        if (!valores_.serie["COR_SERIE"].empty()) corSerie_ = corGuardada(valores_.serie["COR_SERIE"]);
        habilitados_ = regrasDoTipo(valores_, false);
    }
    enviaEstado(ctx);
}

void TfmCriaIndicador::serieMovida(web::Context& ctx, const web::Event& e) {
    const long long id = idDoEvento(e.param("id"));
    // The position is limited to 0..100000 before narrowing to int, so a huge number cannot
    // overflow; a text that is no number is refused by idDoEvento.
    const int posicao = static_cast<int>(std::clamp(idDoEvento(e.param("posicao")), 0LL, 100000LL));
    ctx.db().transaction([&](db::Executor& tx) { renumeraOrdenacao(tx, listaDeSeries(idIndicador_), id, posicao); });
    enviaEstado(ctx);
}

void TfmCriaIndicador::excluirItem(web::Context& ctx, const web::Event& e) {
    const long long id = idDoEvento(e.param("id"));
    // The ID must be in either list of this indicator; the answer arrives later in
    // excluirItemResposta.
    if (!contem(idsDe(itensDoIndicador(ctx.db(), idIndicador_, Papel::Serie)), id) &&
        !contem(idsDe(itensDoIndicador(ctx.db(), idIndicador_, Papel::Agrupador)), id))
        throw web::UserError("Campo não encontrado.");
    itemAExcluir_ = id;
    ctx.browser().ask("Deseja Excluir o campo?", this->id(), "excluirItemResposta", "Yes", "No");
}

void TfmCriaIndicador::excluirItemResposta(web::Context& ctx, const web::Event& e) {
    // The pending item is consumed at once, so a second answer to the same question deletes
    // nothing.
    const std::optional<long long> item = std::exchange(itemAExcluir_, std::nullopt);
    if (e.param("resposta") == "sim" && item) {
        ctx.db().transaction([&](db::Executor& tx) { excluiItem(tx, idIndicador_, *item); });
        if (idSerie_ == item) {
            // Clearing idSerie_ first makes selecionaSerie skip writing the options of the row
            // just deleted, then the first remaining series, or none, becomes current.
            idSerie_.reset();
            const std::vector<long long> ids = idsDe(itensDoIndicador(ctx.db(), idIndicador_, Papel::Serie));
            selecionaSerie(ctx, ids.empty() ? std::nullopt : std::optional<long long>(ids.front()));
        }
    }
    enviaEstado(ctx);
}

void TfmCriaIndicador::btnLimpaSerieClick(web::Context& ctx, const web::Event&) {
    if (!habilitados_.series) throw web::UserError("Lista desabilitada.");
    // true asks about the series list, false about the group list; limpaListaResposta reads and
    // empties it.
    limparSeries_ = true;
    ctx.browser().ask("Excluir todos os registro?", id(), "limpaListaResposta");
}

void TfmCriaIndicador::btnLimpaAgrupadorClick(web::Context& ctx, const web::Event&) {
    if (!habilitados_.agrupadores) throw web::UserError("Lista desabilitada.");
    limparSeries_ = false;
    ctx.browser().ask("Excluir todos os registro?", id(), "limpaListaResposta");
}

void TfmCriaIndicador::limpaListaResposta(web::Context& ctx, const web::Event& e) {
    const std::optional<bool> series = std::exchange(limparSeries_, std::nullopt);
    // "No", or an answer with no question pending, only resends the state.
    if (e.param("resposta") != "sim" || !series) {
        enviaEstado(ctx);
        return;
    }
    try {
        ctx.db().transaction([&](db::Executor& tx) { excluiItensIndicador(tx, idIndicador_, *series ? Papel::Serie : Papel::Agrupador); });
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro: " + std::string(erro.what()));
        enviaEstado(ctx);
        return;
    }
    // Clearing a list may have switched the table grouping off.
    db::Query agrupamento("SELECT AGRUP_TABELA, AGRUP_CAMPO_TABELA FROM CADINDICADOR WHERE ID = :ID");
    agrupamento.text("ID", idIndicador_);
    const db::ResultSet linha = ctx.db().open(agrupamento);
    // The window's grouping values are replaced only when the stored flag is no longer "1";
    // otherwise unsaved grouping edits stay.
    if (!linha.empty() && linha.front()["AGRUP_TABELA"].str() != "1") {
        valores_.indicador["AGRUP_TABELA"] = linha.front()["AGRUP_TABELA"].str();
        valores_.indicador["AGRUP_CAMPO_TABELA"] = linha.front()["AGRUP_CAMPO_TABELA"].str();
    }
    if (*series) {
        // Resetting idSerie_ first means selecionaSerie writes nothing for a series that was just
        // deleted.
        idSerie_.reset();
        selecionaSerie(ctx, std::nullopt);
    }
    // The enables that depend on the marks are recomputed from the current values, while the tab
    // and the two list enables keep their previous state.
    Habilitados marcas = regrasDasMarcas(valores_);
    marcas.aba = habilitados_.aba;
    marcas.series = habilitados_.series;
    marcas.agrupadores = habilitados_.agrupadores;
    habilitados_ = marcas;
    enviaEstado(ctx);
}

void TfmCriaIndicador::faixaClick(web::Context& ctx, const web::Event& e) {
    const long long id = idDoEvento(e.param("id"));
    // Outside browsing, or with the panel closed, a click changes nothing; the unchanged state is
    // resent.
    if (!faixasAbertas_ || modoFaixa_ != ModoFaixa::Navegando) return enviaEstado(ctx);
    // idSerie_ is set here: faixasAbertas_ is true only after abreFaixas found a current series,
    // and selecionaSerie closes the panel.
    const db::ResultSet faixas = faixasDoItem(ctx.db(), *idSerie_);
    for (const db::Row row : faixas) {
        if (row["ID"].asInt() != id) continue;
        idFaixa_ = id;
        // Colour and picture are taken only when the row has them; otherwise the pickers keep what
        // they held.
        if (!row["COR_FAIXA"].str().empty()) corFaixa_ = corGuardada(row["COR_FAIXA"].str());
        if (!row["IMG_FAIXA"].str().empty()) imagemFaixa_ = row["IMG_FAIXA"].str();
        return enviaEstado(ctx);
    }
    // The ID is not among the current series' ranges.
    throw web::UserError("Faixa não encontrada.");
}

void TfmCriaIndicador::faixaNovo(web::Context& ctx, const web::Event&) {
    if (!faixasAbertas_ || modoFaixa_ != ModoFaixa::Navegando) throw web::UserError("Selecione uma série.");
    modoFaixa_ = ModoFaixa::Inserindo;
    enviaEstado(ctx);
}

void TfmCriaIndicador::faixaEditar(web::Context& ctx, const web::Event&) {
    if (!faixasAbertas_ || modoFaixa_ != ModoFaixa::Navegando || !idFaixa_) throw web::UserError("Nenhuma faixa selecionada.");
    modoFaixa_ = ModoFaixa::Editando;
    enviaEstado(ctx);
}

void TfmCriaIndicador::faixaExcluir(web::Context& ctx, const web::Event&) {
    if (!faixasAbertas_ || modoFaixa_ != ModoFaixa::Navegando || !idFaixa_) throw web::UserError("Nenhuma faixa selecionada.");
    excluiFaixa(ctx.db(), *idSerie_, *idFaixa_);
    // Reopening selects the first remaining range and returns to browsing.
    abreFaixas(ctx);
    enviaEstado(ctx);
}

void TfmCriaIndicador::faixaCancela(web::Context& ctx, const web::Event&) {
    // Leaves the form without writing; the selected range stays.
    modoFaixa_ = ModoFaixa::Navegando;
    enviaEstado(ctx);
}

void TfmCriaIndicador::faixaSalvar(web::Context& ctx, const web::Event& e) {
    if (!faixasAbertas_ || modoFaixa_ == ModoFaixa::Navegando) throw web::UserError("Nenhuma faixa em edição.");
    Faixa faixa;
    faixa.tipo = e.field("FAIXA_TIPO");
    // Only the two known kinds are accepted.
    if (faixa.tipo != "FAIXA" && faixa.tipo != "IGUAL") throw web::UserError("Tipo de faixa não aceito.");
    const bool igual = faixa.tipo == "IGUAL";
    faixa.negrito = e.field("FAIXA_NEGRITO") == "1";
    faixa.cor = textoDaCorEscolhida(corFaixa_);
    faixa.imagem = imagemFaixa_;
    faixa.txtIgual = igual ? e.field("FAIXA_TXT_IGUAL") : std::string();
    // An "IGUAL" range stores 0 as its start; the end is read only after the start was accepted,
    // so at most one alert shows.
    const std::optional<std::string> inicio = igual ? std::optional<std::string>("0") : numeroDaFaixa(ctx, e, "FAIXA_VLR_INI", "Vlr Inicial:");
    const std::optional<std::string> fim = inicio ? numeroDaFaixa(ctx, e, "FAIXA_VLR_FIM", "Vlr Final:") : std::nullopt;
    // A number that cannot be read as meant stays typed in the form, to be corrected.
    if (!inicio || !fim) return;
    faixa.valorIni = *inicio;
    faixa.valorFim = *fim;
    // Editing replaces the selected range; inserting passes none, so a new one is written.
    const std::optional<long long> substituida = modoFaixa_ == ModoFaixa::Editando ? idFaixa_ : std::nullopt;
    std::optional<long long> gravada;
    try {
        // A database error leaves gravada empty and shows the error alert below.
        gravada = gravaFaixa(ctx.db(), *idSerie_, substituida, faixa);
    } catch (const db::DbError&) {
    }
    if (gravada) ctx.browser().alert(web::AlertKind::Success, "Registro salvo!");
    else ctx.browser().alert(web::AlertKind::Error, "Erro ao salvar faixa da tabela!");
    // Reopening returns to browsing and selects the first range, whether or not the write worked;
    // a new or replaced range is then selected instead.
    abreFaixas(ctx);
    if (gravada) idFaixa_ = gravada;
    enviaEstado(ctx);
}

}  // namespace vbi::designers
