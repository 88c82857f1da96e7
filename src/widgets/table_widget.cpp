#include "widgets/table_widget.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"
#include "web/templates.hpp"
#include "widgets/colours.hpp"
#include "widgets/decimal_sum.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {
namespace {

// A range bound as the lists write it ("100,5"); none when it is no number.
std::optional<long double> numeroDaLista(std::string texto) {
    std::replace(texto.begin(), texto.end(), ',', '.');
    if (texto.empty()) return std::nullopt;
    char* fim = nullptr;
    const long double valor = std::strtold(texto.c_str(), &fim);
    if (fim != texto.c_str() + texto.size()) return std::nullopt;
    return valor;
}

std::optional<long double> numeroDoBanco(const db::Field& valor) {
    if (valor.isNull()) return std::nullopt;
    const std::string texto(valor.view());
    char* fim = nullptr;
    const long double numero = std::strtold(texto.c_str(), &fim);
    if (fim != texto.c_str() + texto.size()) return std::nullopt;
    return numero;
}

bool numerico(const std::string& tipoCampo) { return tipoCampo == "INTEIRO" || tipoCampo == "NUMERO"; }

// "0,0.00 ": thousands point, two decimals and a blank.
std::string totalFormatado(const std::string& decimal) { return numeroArredondado(decimal, 2) + " "; }

std::string subtotal(const std::string& tipoCampo, const SomaDecimal& soma) {
    if (tipoCampo == "NUMERO") return totalFormatado(soma.texto());
    std::string inteiro = numeroArredondado(soma.texto(), 0);  // a plain integer: 1234
    inteiro.erase(std::remove(inteiro.begin(), inteiro.end(), '.'), inteiro.end());
    return inteiro;
}

}  // namespace

TTableBI::TTableBI(std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens, ListaIndicador faixas,
                   QueryIndicador* query)
    : Widget(std::move(elementId), std::move(definicao), std::move(itens), query), faixas_(std::move(faixas)) {
    for (const MembroLista* item : series(this->itens())) {
        Coluna coluna{.item = item, .campo = campoItem(*item, "CAMPO"), .tipoCampo = maiusculas(campoItem(*item, "TIPO_CAMPO"))};
        coluna.soma = numerico(coluna.tipoCampo) && campoItem(*item, "ATIVA_TOTALIZADOR") == "1";
        for (const MembroLista& faixa : faixas_) {
            if (campoItem(faixa, "SERIE") != "1" || campoItem(faixa, "CAMPO") != coluna.campo) continue;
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
    data.set("filtros", !camposFiltraveis().empty());
    return web::renderTemplate("widgets/table", data);
}

std::optional<std::string> TTableBI::campoFiltravel(int coluna) const {
    if (coluna < 0 || coluna >= static_cast<int>(colunas_.size())) return std::nullopt;
    if (campoItem(*colunas_[coluna].item, "ATIVA_FILTRO_TABELA") != "1") return std::nullopt;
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
    const int indice = linhas.columnIndex(colunas_[coluna].campo);
    if (linha < 0 || linha >= linhas.size() || indice < 0) return std::nullopt;
    return Celula{.campo = colunas_[coluna].campo, .valor = textoCampo(linhas.row(linha)[indice])};
}

// Ranges apply in list order (VALOR_INI): the last match's colour shows, and
// bold, once set, stays.
std::string TTableBI::estilo(const Coluna& coluna, const db::Field& valor, const std::string& texto) const {
    if (coluna.faixas.empty()) return {};
    const std::optional<long double> numero = numeroDoBanco(valor);
    bool negrito = false;
    std::string cor;
    for (const Faixa& f : coluna.faixas) {
        bool aplica = false;
        if (!f.igual) aplica = numero && f.ini && f.fim && *f.ini <= *numero && *numero <= *f.fim;
        else if (f.tipoCampo == "NUMERO") aplica = numero && f.fim && *numero == *f.fim;
        else if (f.tipoCampo == "TEXTO") aplica = !valor.isNull() && maiusculas(texto) == f.textoIgual;
        if (!aplica) continue;
        negrito = negrito || f.negrito;
        if (!f.cor.empty()) cor = f.cor;
    }
    return (negrito ? "b" : "") + cor;
}

std::string TTableBI::dados() const {
    const db::ResultSet vazio;
    const db::ResultSet& linhas = query() ? query()->linhas() : vazio;
    const DefinicaoIndicador& d = definicao();
    const int colunaGrupo = d.ligado("AGRUP_TABELA") ? linhas.columnIndex(d.valor("AGRUP_CAMPO_TABELA")) : -1;
    const bool totalGrupo = colunaGrupo >= 0 && d.ligado("TABELA_TOTAL_GRUPO");
    const bool totalGeral = d.ligado("TABELA_TOTAL_GERAL");

    std::vector<int> indices;
    for (const Coluna& c : colunas_) indices.push_back(linhas.columnIndex(c.campo));

    EscritorJson json;
    json.reserva(static_cast<size_t>(linhas.size()) * colunas_.size() * 24 + 1024);
    json.abreObjeto();
    json.chave("paginado").logico(d.ligado("PAGINA_GRID"));
    json.chave("agrupado").logico(colunaGrupo >= 0);
    json.chave("totalGrupo").logico(totalGrupo);
    json.chave("totalGeral").logico(totalGeral);
    json.chave("colunas").abreLista();
    for (size_t c = 0; c < colunas_.size(); ++c) {
        const Coluna& coluna = colunas_[c];
        const Ordenacao ordem = indices[c] >= 0 && query() ? query()->ordenacao(indices[c]) : Ordenacao::Texto;
        json.abreObjeto();
        json.chave("titulo").texto(campoItem(*coluna.item, "DESC_CAMPO"));
        json.chave("ordem").texto(ordem == Ordenacao::Numero ? "n" : ordem == Ordenacao::Data ? "d" : "t");
        json.chave("memo").logico(campoItem(*coluna.item, "ATIVA_MEMO") == "1");
        json.chave("filtro").logico(campoItem(*coluna.item, "ATIVA_FILTRO_TABELA") == "1");
        json.chave("soma").logico(coluna.soma);
        json.fechaObjeto();
    }
    json.fechaLista();

    // Rows: per column its text, then for numbers and dates the raw value the
    // browser sorts by; then the group's text; then the cell styles, if any.
    std::vector<SomaDecimal> somas(colunas_.size());
    std::map<std::string, std::vector<SomaDecimal>> somasGrupo;
    json.chave("linhas").abreLista();
    for (int r = 0; r < linhas.size(); ++r) {
        const db::Row row = linhas.row(r);
        std::vector<std::pair<size_t, std::string>> estilos;
        std::string grupo;
        if (colunaGrupo >= 0) grupo = query()->exibido(r, colunaGrupo);
        std::vector<SomaDecimal>* doGrupo = nullptr;
        if (totalGrupo) {
            auto [it, novo] = somasGrupo.try_emplace(grupo);
            if (novo) it->second.resize(colunas_.size());
            doGrupo = &it->second;
        }
        json.abreLista();
        for (size_t c = 0; c < colunas_.size(); ++c) {
            if (indices[c] < 0) {  // a column the query no longer returns: sorted as text
                json.texto("");
                continue;
            }
            const db::Field valor = row[indices[c]];
            const std::string texto = query()->exibido(r, indices[c]);
            json.texto(texto);
            switch (query()->ordenacao(indices[c])) {
                case Ordenacao::Numero: json.numero(valor.view()); break;
                case Ordenacao::Data: json.texto(valor.view()); break;
                case Ordenacao::Texto: break;
            }
            if (colunas_[c].soma) {
                somas[c].soma(valor.view());
                if (doGrupo) (*doGrupo)[c].soma(valor.view());
            }
            if (std::string e = estilo(colunas_[c], valor, texto); !e.empty()) estilos.emplace_back(c, std::move(e));
        }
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
    if (totalGeral)
        for (size_t c = 0; c < colunas_.size(); ++c) {
            if (!colunas_[c].soma) continue;
            const std::string tipoTotal = maiusculas(campoItem(*colunas_[c].item, "TIPO_TOTALIZADOR"));
            const long long quantos = linhas.size();
            std::string texto;
            if (tipoTotal == "CONTADOR") texto = std::to_string(quantos);
            else if (tipoTotal == "MEDIA") texto = totalFormatado(somas[c].media(quantos));
            else texto = totalFormatado(somas[c].texto());
            json.chave(std::to_string(c)).texto(texto);
        }
    json.fechaObjeto();
    json.chave("subtotais").abreObjeto();
    for (const auto& [grupo, somasDoGrupo] : somasGrupo) {
        json.chave(grupo).abreObjeto();
        for (size_t c = 0; c < colunas_.size(); ++c)
            if (colunas_[c].soma) json.chave(std::to_string(c)).texto(subtotal(colunas_[c].tipoCampo, somasDoGrupo[c]));
        json.fechaObjeto();
    }
    json.fechaObjeto();
    json.fechaObjeto();
    return json.tira();
}

}  // namespace vbi::widgets
