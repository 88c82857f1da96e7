/*
 * Decides which control a filter row gets and keeps a control's selection within its options. It
 * renders each control both as HTML through the filter_control template and as the JSON state the
 * browser script reads.
 */
#include "dashboard/filter_controls.hpp"

#include <algorithm>

#include "database/query.hpp"
#include "web/templates.hpp"

namespace vbi::dashboard {

std::optional<TipoControle> tipoControle(const LinhaFiltro& linha) {
    if (linha.realtime) return std::nullopt;
    if (linha.tipoFiltro == "DATA") return TipoControle::Data;
    if (linha.tipoFiltro != "TEXTO" && linha.tipoFiltro != "NUMERO") return std::nullopt;
    // Only a macro row marked multiselecao gets check boxes; any other text or number row is a
    // single list.
    return linha.ehMacro() && linha.multiselecao ? TipoControle::Multipla : TipoControle::Lista;
}

// Linear search; with repeated ids the first option wins.
const Opcao* ControleFiltro::opcao(const std::string& id) const {
    const auto it = std::find_if(opcoes.begin(), opcoes.end(), [&](const Opcao& o) { return o.id == id; });
    return it == opcoes.end() ? nullptr : &*it;
}

// The result follows option order, drops ids that are not options and repeats none, and a Lista
// stops at its first match. With options 1,2,3 and ids 3,1,9, a Multipla holds 1,3 and a Lista
// holds 1.
void ControleFiltro::seleciona(const std::vector<std::string>& ids) {
    chaves.clear();
    for (const Opcao& o : opcoes) {
        if (std::find(ids.begin(), ids.end(), o.id) == ids.end()) continue;
        if (std::find(chaves.begin(), chaves.end(), o.id) == chaves.end()) chaves.push_back(o.id);
        if (tipo == TipoControle::Lista) break;
    }
}

std::string ControleFiltro::textoExibido() const {
    if (tipo == TipoControle::Data) return data;
    std::string out;
    for (const std::string& chave : chaves) {
        if (!out.empty()) out += ';';
        if (const Opcao* o = opcao(chave)) out += o->descricao;
    }
    return out;
}

std::string ControleFiltro::chavesCitadas() const {
    std::string out;
    for (const std::string& chave : chaves) {
        if (!out.empty()) out += ',';
        out += db::sqlLiteral(chave);
    }
    return out;
}

std::vector<std::string> separaChaves(std::string texto) {
    // Commas, spaces and tabs all become one separator and empty pieces are dropped, so "1,,2 "
    // gives {"1","2"}.
    std::replace_if(texto.begin(), texto.end(), [](char c) { return c == ',' || c == ' ' || c == '\t'; }, '\n');
    std::vector<std::string> out;
    size_t inicio = 0;
    while (inicio <= texto.size()) {
        // find returns npos past the last piece; min caps it at the size, so the last piece is
        // taken and the loop ends.
        const size_t fim = std::min(texto.find('\n', inicio), texto.size());
        if (fim > inicio) out.push_back(texto.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return out;
}

std::string htmlControle(const ControleFiltro& controle, const LinhaFiltro& linha) {
    web::TemplateData dados;
    dados.set("nome", controle.nome);
    dados.set("id", controle.nome + "_campo");
    dados.set("rotulo", linha.descMacro);
    dados.set("dica", linha.macro);
    dados.set("visivel", linha.ehVisivel());
    dados.set("tipo", controle.tipo == TipoControle::Data ? "data" : controle.tipo == TipoControle::Lista ? "lista" : "multipla");
    dados.set("multipla", controle.tipo == TipoControle::Multipla);
    dados.set("lista", controle.tipo == TipoControle::Lista);
    dados.set("data", controle.tipo == TipoControle::Data);
    web::TemplateData opcoes{web::TemplateData::type::list};
    for (const Opcao& o : controle.opcoes) {
        web::TemplateData item;
        item.set("id", o.id);
        item.set("descricao", o.descricao);
        item.set("marcada", std::find(controle.chaves.begin(), controle.chaves.end(), o.id) != controle.chaves.end());
        opcoes.push_back(item);
    }
    dados.set("opcoes", opcoes);
    // A list's value is its keys as a JSON array; a date's value is its text.
    dados.set("valor", controle.tipo == TipoControle::Data ? controle.data : nlohmann::json(controle.chaves).dump());
    return web::renderTemplate("dashboard/filter_control", dados);
}

nlohmann::json estadoNavegador(const ControleFiltro& controle) {
    nlohmann::json opcoes = nlohmann::json::array();
    for (const Opcao& o : controle.opcoes) opcoes.push_back({{"id", o.id}, {"texto", o.descricao}});
    // data is sent for every kind, empty for lists.
    return {{"nome", controle.nome}, {"opcoes", opcoes}, {"chaves", controle.chaves}, {"data", controle.data}};
}

}  // namespace vbi::dashboard
