#pragma once
// The panel's controls: a multi-select list with check boxes, a single list
// (typing searches its options) and a date box, each with its label above,
// its MACRO as hint and an "x" button. The server keeps what each offers and
// holds; the browser only shows it.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/filter_rows.hpp"
#include "database/query.hpp"

namespace vbi::dashboard {

enum class TipoControle { Multipla, Lista, Data };

// The control a row gets, none for a real-time row or an unknown kind.
std::optional<TipoControle> tipoControle(const LinhaFiltro& linha);

struct Opcao {
    std::string id;         // the key the browser sends back
    std::string descricao;  // the text shown
    std::string valor;      // what a parameter filter binds
};

struct ControleFiltro {
    TipoControle tipo = TipoControle::Lista;
    std::string nome;                       // "combo<n>_<ID>" or "dataPicker<n>_<ID>"
    size_t linha = 0;                       // index of its DASHFILTROS row in the panel
    db::Query consulta;                     // the option query, with the macros of the lists it depends on
    bool temValorOpcao = false;             // its rows have the column VALOR
    std::map<std::string, std::string> fragmentos;  // what each parent's macro holds in `consulta`
    std::vector<Opcao> opcoes;
    std::vector<std::string> chaves;        // selected keys, in option order
    std::string data;                       // dd/mm/yyyy or empty

    bool temValor() const { return tipo == TipoControle::Data ? !data.empty() : !chaves.empty(); }
    const Opcao* opcao(const std::string& id) const;
    // Selects the keys that are among the options (the rest are dropped).
    void seleciona(const std::vector<std::string>& ids);
    // What the control shows: the selected items joined by ";", or the date.
    std::string textoExibido() const;
    // The keys quoted as SQL literals and joined by commas ('1','7').
    std::string chavesCitadas() const;
};

// "1,2 3" -> {"1","2","3"}: a default or saved value of a list.
std::vector<std::string> separaChaves(std::string texto);

// The control's HTML: label, field, "x" button; hidden when the row is not visible.
std::string htmlControle(const ControleFiltro& controle, const LinhaFiltro& linha);
// What the browser needs to show a control: its options and selection.
nlohmann::json estadoNavegador(const ControleFiltro& controle);

}  // namespace vbi::dashboard
