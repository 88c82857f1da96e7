#pragma once
// A test e-mail sent off the request: the session is not held while the SMTP
// server answers, and the screen asks for the outcome when the browser polls.
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "base/config.hpp"
#include "database/database.hpp"

namespace vbi::nav {

class EnvioDeTeste {
public:
    ~EnvioDeTeste();
    // Starts sending a short message to `destinatario` with the settings of
    // PARAMETROS_BI as they are now. False while a previous one still runs.
    bool inicia(db::Database& db, const ServerConfig& config, const std::string& destinatario);
    bool emAndamento() const { return thread_.joinable() && !terminou_; }
    // Once finished (and only once): empty text for success, else the error.
    std::optional<std::string> resultado();
    const std::string& destinatario() const { return destinatario_; }

private:
    std::thread thread_;
    std::atomic<bool> terminou_{false};
    std::string erro_;  // written by the thread before `terminou_`
    std::string destinatario_;
};

}  // namespace vbi::nav
