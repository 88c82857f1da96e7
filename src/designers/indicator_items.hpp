#pragma once
// The items of an indicator (CADINDICADOR_ITENS: the query columns it shows
// as series or uses as groupers) and the ranges of its series
// (IND_ITENS_PARAM), as the indicator editor writes them. Routines that run
// more than one statement take the executor the caller made one unit of work.
#include <optional>
#include <string>
#include <vector>

#include "database/executor.hpp"
#include "designers/renumber_order.hpp"

namespace vbi::designers {

enum class Papel { Serie, Agrupador };

// The items of one role whose column is still a field of the indicator's
// query, with DESC_CAMPO, in ID_ORDENACAO order (ties by ID).
db::ResultSet itensDoIndicador(db::Executor& db, const std::string& idIndicador, Papel papel);

// One item per column, in the order given, placed after the highest position
// of that role (10 past it, then 10 more each), so a position freed by a
// removal is never given twice.
void adicionaItens(db::Executor& db, const std::string& idIndicador, Papel papel, const std::vector<std::string>& campos);

// The series of the indicator as renumeraOrdenacao walks them (the groupers
// keep their positions).
ListaOrdenada listaDeSeries(const std::string& idIndicador);

// Deletes one item of the indicator with its ranges; false when the
// indicator has no such item.
bool excluiItem(db::Executor& db, const std::string& idIndicador, long long idItem);

// Deletes every item of that role of the indicator, those whose column has
// left the query included, with their ranges, and switches the table
// grouping off when there was any. Throws DbError with the text
// "Erro ao excluir campos do indicador: " + the database's message.
void excluiItensIndicador(db::Executor& db, const std::string& idIndicador, Papel papel);

// The ranges of one series item, in VALOR_INI order (ties by ID).
db::ResultSet faixasDoItem(db::Executor& db, long long idItem);

struct Faixa {
    std::string tipo;      // "FAIXA" or "IGUAL"
    bool negrito = false;
    std::string cor;       // colour text
    std::string imagem;    // stored picture path
    std::string valorIni;  // decimal with a point
    std::string valorFim;
    std::string txtIgual;
};

// Writes the range under a new ID, in place of `substituida` when given (an
// edited range changes its ID); answers the new ID.
long long gravaFaixa(db::Executor& db, long long idItem, std::optional<long long> substituida, const Faixa& faixa);
void excluiFaixa(db::Executor& db, long long idItem, long long idFaixa);

}  // namespace vbi::designers
