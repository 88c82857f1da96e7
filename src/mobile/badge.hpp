#pragma once
// The bell's unread counter on the phone home.
#include <string>

#include "web/context.hpp"

namespace vbi {

// Sends the bell of the home `inicioId` its look and the user's count of unread
// notifications (0 with none).
void atualizaBadge(web::Context& ctx, const std::string& inicioId);

}  // namespace vbi
