#pragma once
// The notification centre's readers: how many successful entries a user has
// not opened yet, and the entries themselves as the cells of a one-column list.
// Both read the same rows: the SUCESSO entries whose recipient is the user
// (never an intent whose outcome is not written yet, nor another user's entry).
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::notifications {

// Marks the entry (a NOTIFICACAO_LOG ID) read when it is one of the user's
// own; true when it was. Raises "Erro ao atualizar a notificação" when the
// statement fails.
bool marcaNotificacaoLida(db::Database& db, const std::string& entrada, const std::string& usuario);

// Marks `entrada` read (marcaNotificacaoLida) when not empty, then counts the
// user's unread entries.
long long contaNotificacoesPendentes(db::Database& db, const std::string& entrada, const std::string& usuario);

// One HTML cell per entry of the user, newest first: read entries when `lidas`,
// pending ones otherwise. Values from the database are escaped. With a
// `limite` only that many cells from `deslocamento` on (years of entries open
// a page at a time).
std::vector<std::string> carregaNotificacoes(db::Database& db, const std::string& usuario, bool lidas,
                                             long long limite = 0, long long deslocamento = 0);

// What the centre shows as a page opens: the unread count and the first
// `porLista` cells of the pending and of the read list. One statement, as it
// comes with every main window.
struct AberturaCentro {
    long long pendentes = 0;
    std::vector<std::string> pendente;
    std::vector<std::string> lidas;
};
AberturaCentro abreCentro(db::Database& db, const std::string& usuario, long long porLista);

// The text with &, <, >, " and ' written as character references.
std::string escapaHtml(const std::string& text);

}  // namespace vbi::notifications
