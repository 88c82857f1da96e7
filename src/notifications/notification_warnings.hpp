#pragma once
// What a saved notification will not do as its analyst expects: an active one
// the scheduler can never send, an e-mail with nobody to send it to (an ERRO
// row every minute of its window), and push recipients whose phone cannot
// open the chosen dashboard (it shows the menu instead).
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::notifications {

std::vector<std::string> avisosNotificacao(db::Database& db, long long idNotificacao);

}  // namespace vbi::notifications
