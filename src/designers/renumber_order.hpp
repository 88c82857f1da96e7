#pragma once
// Reordering a list whose rows carry ID_ORDENACAO (10, 20, 30, ...).
#include <string>
#include <utility>

#include "database/executor.hpp"

namespace vbi::designers {

// The sibling rows of one parent: `tabela` rows whose `colunaPai` is `idPai`.
// Names come from the program, never from the user.
struct ListaOrdenada {
    ListaOrdenada(std::string tabela_, std::string colunaPai_, std::string idPai_, std::string condicao_ = {})
        : tabela(std::move(tabela_)), colunaPai(std::move(colunaPai_)), idPai(std::move(idPai_)), condicao(std::move(condicao_)) {}
    std::string tabela;
    std::string colunaPai;
    std::string idPai;
    // A further condition on the siblings (a role: "SERIE = 1"); empty: none.
    std::string condicao;
};

// The row `idMovido` was dropped over the row at `posicao` (0 for the first):
// it gets posicao * 10 + 2, so it sorts just before that row, and the list is
// numbered 10, 20, 30, ... again in its new order (walking from the last row
// when the row moved up, from the first when it moved down). Run it in a
// transaction, or a failure halfway leaves the list half renumbered. A row of
// another parent is left alone.
void renumeraOrdenacao(db::Executor& db, const ListaOrdenada& lista, long long idMovido, int posicao);

}  // namespace vbi::designers
