#pragma once
// A test e-mail sent off the request: the session is not held while the SMTP
// server answers, and the screen asks for the outcome when the browser polls.
// The send runs on a thread of its own that nobody waits for: a screen, or a
// whole session, that goes away meanwhile leaves it to end by itself, within
// a short time-out, so that a slow or silent mail server never holds a request
// or the end of sessions.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/config.hpp"
#include "database/database.hpp"

namespace vbi::nav {

class EnvioDeTeste {
public:
    // The whole send, connection and login included.
    static constexpr std::chrono::seconds kTempoLimite{20};

    // Starts sending a short message to `destinatario` with the settings of
    // PARAMETROS_BI as they are now. False while a previous one still runs.
    bool inicia(db::Database& db, const ServerConfig& config, const std::string& destinatario);
    bool emAndamento() const { return estado_ && !estado_->terminou; }
    // Once finished (and only once): empty text for success, else the error.
    std::optional<std::string> resultado();
    const std::string& destinatario() const { return destinatario_; }

private:
    // Shared with the sending thread, which may outlive the screen.
    struct Estado {
        std::atomic<bool> terminou{false};
        std::string erro;  // written by the thread before `terminou`
    };
    std::shared_ptr<Estado> estado_;
    std::string destinatario_;
};

}  // namespace vbi::nav
