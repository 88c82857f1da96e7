#pragma once
// Neutral values for the parameters of a catalogue query, so that it runs
// before any filter has given them their own.
#include <string>
#include <string_view>

#include "database/query.hpp"

namespace vbi {

// For every parameter of the query, by the first word its name contains
// (case-insensitive), in this order: VALOR -> number 0; STRING -> text "0";
// DATA -> empty (NULL); SEQ_PLA_USER_LOGIN -> the logged-in user's
// SEQ_PLA_USUARIO; anything else -> "%%", which makes a LIKE match everything.
void aplicaParametrosPadrao(db::Query& query, const std::string& usuarioLogado);

// SEQ_PLA_USER_LOGIN, in any case: the parameter that is always the
// logged-in user. No filter, click or text typed in a page replaces it.
bool ehParametroDoUsuario(std::string_view nome);

}  // namespace vbi
