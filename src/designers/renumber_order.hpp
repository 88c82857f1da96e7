#pragma once
// Reordering a list whose rows carry ID_ORDENACAO (10, 20, 30, ...).
#include <string>

#include "database/executor.hpp"

namespace vbi::designers {

// The sibling rows of one parent: `tabela` rows whose `colunaPai` is `idPai`.
// Names come from the program, never from the user.
struct ListaOrdenada {
    std::string tabela;
    std::string colunaPai;
    std::string idPai;
};

// The row `idMovido` was dropped over the row at `posicao` (0 for the first):
// it gets posicao * 10 + 2, so it sorts just before that row, and the list is
// numbered 10, 20, 30, ... again in its new order (walking from the last row
// when the row moved up, from the first when it moved down). Run it in a
// transaction, or a failure halfway leaves the list half renumbered. A row of
// another parent is left alone.
void renumeraOrdenacao(db::Executor& db, const ListaOrdenada& lista, long long idMovido, int posicao);

}  // namespace vbi::designers
