#pragma once
// The two lists every widget reads its definition from: the items of an
// indicator (ItensIndicador) and the colour and bold ranges of those items
// (FaixasIndicador). Each is a JSON object whose members are named after the
// item's ID_ORDENACAO: names repeat when two items share a position, and the
// member order is the drawing order. A JSON object type would merge repeated
// names, so the lists are kept as ordered pairs and walked by position.
#include <string>
#include <utility>
#include <vector>

#include "database/executor.hpp"

namespace vbi::widgets {

struct MembroLista {
    std::string nome;                                         // the item's ID_ORDENACAO
    std::vector<std::pair<std::string, std::string>> campos;  // in the list's member order; NULL as ""
};
using ListaIndicador = std::vector<MembroLista>;

// The items in ID_ORDENACAO order (ties by ID, so the order never changes
// between readings). An item whose column is no longer a field of the
// indicator's query is left out.
ListaIndicador carregaItensIndicador(db::Executor& db, const std::string& idIndicador);
// The ranges of the indicator's items in VALOR_INI order (ties by ID: of
// equal ranges, the one written last is drawn last); VALOR_INI and VALOR_FIM
// written with a decimal comma.
ListaIndicador carregaFaixasIndicador(db::Executor& db, const std::string& idIndicador);

// The list as JSON text: {"10":[{"CAMPO":"VALOR",...}],"10":[{...}]}, every
// value a string, repeated names and the order kept.
std::string textoLista(const ListaIndicador& lista);

}  // namespace vbi::widgets
