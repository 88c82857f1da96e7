/*
 * Builds the data of a table widget. The constructor makes one Coluna per series item, holding its
 * field, whether it totals, and the ranges for that field. dados walks the query's rows once and
 * writes everything through EscritorJson: column definitions, each row's cells with their sort
 * values, the group text and range styles, then grand totals and per-group subtotals kept in
 * SomaDecimal sums. Columns find their result index by field name, so an item whose field the
 * query no longer returns shows empty text.
 */
#include "widgets/table_widget.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"
#include "common/default_parameters.hpp"
#include "web/templates.hpp"
#include "widgets/colours.hpp"
#include "widgets/decimal_sum.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {
namespace {

// from_chars reads a double without regard to locale and must consume the whole text, so "12a",
// "1,5" and "" give none.
std::optional<double> numero(std::string_view texto) {
    double valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
    return valor;
}

// A range bound as the lists write it ("100,5"); none when it is no number.
std::optional<double> numeroDaLista(std::string texto) {
    // A decimal comma becomes a point, so "100,5" reads as 100.5.
    std::replace(texto.begin(), texto.end(), ',', '.');
    return numero(texto);
}

std::optional<double> numeroDoBanco(const db::Field& valor) {
    if (valor.isNull()) return std::nullopt;
    return numero(valor.view());
}

// The comparison is exact; callers pass TIPO_CAMPO already upper-cased.
bool numerico(const std::string& tipoCampo) { return tipoCampo == "INTEIRO" || tipoCampo == "NUMERO"; }

// "0,0.00 ": thousands point, two decimals and a blank.
std::string totalFormatado(const std::string& decimal) { return numeroArredondado(decimal, 2) + " "; }

std::string subtotal(const std::string& tipoCampo, const SomaDecimal& soma) {
    // NUMERO subtotals get two decimals and the trailing blank, like grand totals. Every other
    // type is rounded to a whole number with its thousands points erased, so "1.235" becomes
    // "1235".
    if (tipoCampo == "NUMERO") return totalFormatado(soma.texto());
    std::string inteiro = numeroArredondado(soma.texto(), 0);  // a plain integer: 1234
    inteiro.erase(std::remove(inteiro.begin(), inteiro.end(), '.'), inteiro.end());
    return inteiro;
}

}  // namespace

TTableBI::TTableBI(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, ListaIndicador faixas,
                   QueryIndicador* query)
    : Widget(std::move(elementId), std::move(definicao), std::move(itens), query), faixas_(std::move(faixas)) {
    // colunas_ keeps series' order, and that position is the column index used by dados, celula
    // and campoFiltravel.
    for (const MembroLista* item : series(this->itens())) {
        const std::string tipoCampo = maiusculas(campoItem(*item, "TIPO_CAMPO"));
        Coluna coluna{.item = item,
                      .campo = campoItem(*item, "CAMPO"),
                      .tipoCampo = tipoCampo,
                      .soma = numerico(tipoCampo) && campoItem(*item, "ATIVA_TOTALIZADOR") == "1",
                      .faixas = {}};
        for (const MembroLista& faixa : faixas_) {
            // Only ranges with SERIE "1" and this column's CAMPO are taken. They keep faixas_'s
            // VALOR_INI order, which estilo relies on.
            if (campoItem(faixa, "SERIE") != "1" || campoItem(faixa, "CAMPO") != coluna.campo) continue;
            // A bound that is not a number stays empty, and any test against it fails.
            coluna.faixas.push_back({.igual = campoItem(faixa, "TIPO") == "IGUAL",
                                     .ini = numeroDaLista(campoItem(faixa, "VALOR_INI")),
                                     .fim = numeroDaLista(campoItem(faixa, "VALOR_FIM")),
                                     .negrito = campoItem(faixa, "NEGRITO") == "1",
                                     .cor = corParaHtml(campoItem(faixa, "COR_FAIXA")),
                                     .tipoCampo = maiusculas(campoItem(faixa, "TIPO_CAMPO")),
                                     .textoIgual = maiusculas(campoItem(faixa, "TXT_IGUAL"))});
        }
        colunas_.push_back(std::move(coluna));
    }
}

std::string TTableBI::miolo() const {
    web::TemplateData data;
    data.set("titulo", titulo);
    // The template shows filter boxes when at least one column is filterable.
    data.set("filtros", !camposFiltraveis().empty());
    return web::renderTemplate("widgets/table", data);
}

std::optional<std::string> TTableBI::campoFiltravel(int coluna) const {
    if (coluna < 0 || coluna >= static_cast<int>(colunas_.size())) return std::nullopt;
    if (campoItem(*colunas_[coluna].item, "ATIVA_FILTRO_TABELA") != "1") return std::nullopt;
    // A column's box sets the parameter of its name; the user's own is never one a viewer types.
    if (ehParametroDoUsuario(colunas_[coluna].campo)) return std::nullopt;
    return colunas_[coluna].campo;
}

std::vector<std::string> TTableBI::camposFiltraveis() const {
    std::vector<std::string> campos;
    for (int c = 0; c < static_cast<int>(colunas_.size()); ++c)
        if (const auto campo = campoFiltravel(c)) campos.push_back(*campo);
    return campos;
}

std::optional<TTableBI::Celula> TTableBI::celula(int linha, int coluna) const {
    if (!query() || coluna < 0 || coluna >= static_cast<int>(colunas_.size())) return std::nullopt;
    const db::ResultSet& linhas = query()->linhas();
    // The index is looked up by name in the current rows, and the value is textoCampo's text
    // without the display format.
    const int indice = linhas.columnIndex(colunas_[coluna].campo);
    if (linha < 0 || linha >= linhas.size() || indice < 0) return std::nullopt;
    return Celula{.campo = colunas_[coluna].campo, .valor = textoCampo(linhas.row(linha)[indice])};
}

// Ranges apply in list order (VALOR_INI): the last match's colour shows, and
// bold, once set, stays.
std::string TTableBI::estilo(const Coluna& coluna, const db::Field& valor, const std::string& texto) const {
    // Example: a value of 150 with a bold red range [100,200] followed by a plain blue range
    // [140,160]. Both apply, so bold comes from the first and the colour from the last, giving "b"
    // followed by the blue colour.
    if (coluna.faixas.empty()) return {};
    const std::optional<double> valorNumerico = numeroDoBanco(valor);
    bool negrito = false;
    std::string cor;
    for (const Faixa& f : coluna.faixas) {
        bool aplica = false;
        // Between-ranges include both ends. IGUAL on NUMERO compares with VALOR_FIM only, and
        // IGUAL on TEXTO compares upper-cased text. A NULL or non-numeric value never matches a
        // numeric test.
        if (!f.igual) aplica = valorNumerico && f.ini && f.fim && *f.ini <= *valorNumerico && *valorNumerico <= *f.fim;
        else if (f.tipoCampo == "NUMERO") aplica = valorNumerico && f.fim && *valorNumerico == *f.fim;
        // Upper case keeps a text's length, so most cells are told apart without it.
        else if (f.tipoCampo == "TEXTO")
            aplica = !valor.isNull() && texto.size() == f.textoIgual.size() && maiusculas(texto) == f.textoIgual;
        // An IGUAL range with any other TIPO_CAMPO never applies.
        if (!aplica) continue;
        negrito = negrito || f.negrito;
        if (!f.cor.empty()) cor = f.cor;
    }
    // An empty result means no range applied.
    return (negrito ? "b" : "") + cor;
}

TTableBI::Apresentacao TTableBI::apresentacao() const {
    const db::ResultSet vazio;
    const db::ResultSet& linhas = query() ? query()->linhas() : vazio;
    const DefinicaoIndicador& d = definicao();
    Apresentacao a;
    // The grouping column is found by name. It is -1 when grouping is off or the field is missing,
    // and that also turns off group totals.
    a.colunaGrupo = d.ligado("AGRUP_TABELA") ? linhas.columnIndex(d.valor("AGRUP_CAMPO_TABELA")) : -1;
    a.totalGrupo = a.colunaGrupo >= 0 && d.ligado("TABELA_TOTAL_GRUPO");
    a.totalGeral = d.ligado("TABELA_TOTAL_GERAL");
    for (const Coluna& c : colunas_)
        a.colunas.push_back({linhas.columnIndex(c.campo), campoItem(*c.item, "DESC_CAMPO"), c.soma,
                             maiusculas(campoItem(*c.item, "TIPO_TOTALIZADOR"))});
    return a;
}

std::string TTableBI::dados() const {
    const db::ResultSet vazio;
    const db::ResultSet& linhas = query() ? query()->linhas() : vazio;
    const DefinicaoIndicador& d = definicao();
    const Apresentacao a = apresentacao();
    const int colunaGrupo = a.colunaGrupo;
    const bool totalGrupo = a.totalGrupo;
    const bool totalGeral = a.totalGeral;

    std::vector<int> indices;
    for (const Coluna& c : colunas_) indices.push_back(linhas.columnIndex(c.campo));

    EscritorJson json;
    // About 24 bytes per cell plus 1 KiB is only a starting capacity; the text still grows past
    // it.
    json.reserva(static_cast<size_t>(linhas.size()) * colunas_.size() * 24 + 1024);
    json.abreObjeto();
    json.chave("paginado").logico(d.ligado("PAGINA_GRID"));
    json.chave("agrupado").logico(colunaGrupo >= 0);
    json.chave("totalGrupo").logico(totalGrupo);
    json.chave("totalGeral").logico(totalGeral);
    json.chave("colunas").abreLista();
    for (size_t c = 0; c < colunas_.size(); ++c) {
        const Coluna& coluna = colunas_[c];
        // A missing column, or no query at all, sorts as text.
        const Ordenacao ordem = indices[c] >= 0 && query() ? query()->ordenacao(indices[c]) : Ordenacao::Texto;
        json.abreObjeto();
        json.chave("titulo").texto(campoItem(*coluna.item, "DESC_CAMPO"));
        // The browser reads "n" as numeric, "d" as date and "t" as text.
        json.chave("ordem").texto(ordem == Ordenacao::Numero ? "n" : ordem == Ordenacao::Data ? "d" : "t");
        json.chave("memo").logico(campoItem(*coluna.item, "ATIVA_MEMO") == "1");
        json.chave("filtro").logico(campoFiltravel(static_cast<int>(c)).has_value());
        json.chave("soma").logico(coluna.soma);
        json.fechaObjeto();
    }
    json.fechaLista();

    // Rows: per column its text, then for numbers and dates the raw value the
    // browser sorts by; then the group's text; then the cell styles, if any.
    // Written value by value into the text: a table may have many rows.
    struct Celula {
        int indice;
        FormatoCampo formato;
        Ordenacao ordem;
        bool textoLivre;  // shown as the database holds it, escaped
    };
    // Kinds, formats and sort orders are resolved once per column, so the row loop does no
    // lookups.
    std::vector<Celula> celulas;
    for (const int indice : indices) {
        if (indice < 0) {
            celulas.push_back({indice, FormatoCampo::Nenhum, Ordenacao::Texto, true});
            continue;
        }
        const db::ColumnKind kind = linhas.columns()[static_cast<size_t>(indice)].kind;
        // Text, LargeText and Binary may hold characters that need escaping, so they go through
        // texto; formatted numbers and dates go through textoDireto unescaped.
        const bool texto = kind == db::ColumnKind::Text || kind == db::ColumnKind::LargeText || kind == db::ColumnKind::Binary;
        celulas.push_back({indice, query()->formato(indice), query()->ordenacao(indice), texto});
    }
    std::vector<SomaDecimal> somas(colunas_.size());
    std::map<std::string, std::vector<SomaDecimal>, std::less<>> somasGrupo;
    std::vector<std::pair<size_t, std::string>> estilos;
    std::string grupo, grupoAnterior, texto;
    // doGrupo points into somasGrupo. std::map nodes do not move when others are inserted, so the
    // pointer stays valid while new groups are added.
    std::vector<SomaDecimal>* doGrupo = nullptr;
    json.chave("linhas").abreLista();
    for (int r = 0; r < linhas.size(); ++r) {
        const db::Row row = linhas.row(r);
        estilos.clear();
        if (colunaGrupo >= 0) {
            grupo.clear();
            // The group key is the displayed text of the grouping column, so subtotals are keyed
            // by what the user sees.
            acrescentaValorExibido(grupo, row[colunaGrupo], query()->formato(colunaGrupo));
            // The map is searched only when the group text changes. A row that returns to an
            // earlier group finds its existing sums through try_emplace.
            if (totalGrupo && grupo != grupoAnterior) {  // rows of a group usually come together
                auto [it, novo] = somasGrupo.try_emplace(grupo);
                // Only a new group gets one zeroed SomaDecimal per column.
                if (novo) it->second.resize(colunas_.size());
                doGrupo = &it->second;
                grupoAnterior = grupo;
            }
        }
        json.abreLista();
        for (size_t c = 0; c < colunas_.size(); ++c) {
            const Celula& celula = celulas[c];
            if (celula.indice < 0) {  // a column the query no longer returns: sorted as text
                // A missing column writes "" and no sort value, which matches its ordem of "t".
                json.texto("");
                continue;
            }
            const db::Field valor = row[celula.indice];
            const std::string_view bruto = valor.view();
            const bool comFaixas = !colunas_[c].faixas.empty();
            // Unformatted text is written straight from the database. texto is filled only when
            // the column's ranges will test it.
            if (celula.textoLivre && celula.formato == FormatoCampo::Nenhum) {
                json.texto(bruto);
                if (comFaixas) texto.assign(bruto);
            } else {
                texto.clear();
                acrescentaValorExibido(texto, valor, celula.formato);
                if (celula.textoLivre) json.texto(texto);
                else json.textoDireto([&](std::string& out) { out += texto; });
            }
            switch (celula.ordem) {
                // Numero adds the raw text as a JSON number, or null when it is not one. Data adds
                // the raw text, and Texto adds nothing. A row's array length therefore depends on
                // the columns' "ordem".
                case Ordenacao::Numero: json.numero(bruto); break;
                case Ordenacao::Data: json.texto(bruto); break;
                case Ordenacao::Texto: break;
            }
            if (colunas_[c].soma) {
                // Sums take the raw database text rather than the displayed one, so display
                // rounding never changes totals.
                somas[c].soma(bruto);
                if (doGrupo) (*doGrupo)[c].soma(bruto);
            }
            // Styles are collected by column index and written after the cells as an object keyed
            // by that index.
            if (comFaixas)
                if (std::string e = estilo(colunas_[c], valor, texto); !e.empty()) estilos.emplace_back(c, std::move(e));
        }
        // The group text follows the cells, and the style object, when present, comes last.
        if (colunaGrupo >= 0) json.texto(grupo);
        if (!estilos.empty()) {
            json.abreObjeto();
            for (const auto& [c, e] : estilos) json.chave(std::to_string(c)).texto(e);
            json.fechaObjeto();
        }
        json.fechaLista();
    }
    json.fechaLista();

    // Grand totals over every row, not the page shown.
    json.chave("totais").abreObjeto();
    // The "totais" object is always written and stays empty when grand totals are off.
    if (totalGeral)
        for (size_t c = 0; c < colunas_.size(); ++c) {
            if (!colunas_[c].soma) continue;
            const std::string tipoTotal = maiusculas(campoItem(*colunas_[c].item, "TIPO_TOTALIZADOR"));
            const long long quantos = linhas.size();
            std::string texto;
            // CONTADOR counts all rows, NULLs included, and MEDIA divides the sum by that same
            // count; any other TIPO_TOTALIZADOR writes the sum.
            if (tipoTotal == "CONTADOR") texto = std::to_string(quantos);
            else if (tipoTotal == "MEDIA") texto = totalFormatado(somas[c].media(quantos));
            else texto = totalFormatado(somas[c].texto());
            json.chave(std::to_string(c)).texto(texto);
        }
    json.fechaObjeto();
    json.chave("subtotais").abreObjeto();
    // Subtotal groups come out in the map's key order, not in row order.
    for (const auto& [grupo, somasDoGrupo] : somasGrupo) {
        json.chave(grupo).abreObjeto();
        for (size_t c = 0; c < colunas_.size(); ++c)
            if (colunas_[c].soma) json.chave(std::to_string(c)).texto(subtotal(colunas_[c].tipoCampo, somasDoGrupo[c]));
        json.fechaObjeto();
    }
    json.fechaObjeto();
    json.fechaObjeto();
    // tira moves the buffer out; json is not used after this.
    return json.tira();
}

}  // namespace vbi::widgets
