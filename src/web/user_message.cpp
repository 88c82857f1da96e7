#include "web/user_message.hpp"

#include <spdlog/spdlog.h>

#include "database/dialect.hpp"

namespace vbi::web {

bool databaseUnavailable(const std::exception& e) {
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    return dbError && db::dialect::isConnectionFailure(dbError->sqlstate());
}

std::string userMessage(const std::exception& e) {
    if (!databaseUnavailable(e)) return e.what();
    // Connections log their own failures; what else reports one (the listener) is logged here.
    if (std::string_view(e.what()) != kDatabaseUnavailable) spdlog::error("banco de dados indisponível: {}", e.what());
    return kDatabaseUnavailable;
}

}  // namespace vbi::web
