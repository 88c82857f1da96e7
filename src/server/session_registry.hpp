#pragma once
// The seam between the session module and the session registry
// (SESSION_CONTROL): the login records the session through it, and a session
// ended by logout or time-out is closed through it. The server module installs
// the registry; without one, sessions are simply not recorded.
// encerraSessao is called for logout, time-out and a closed browser.
#include <string>

#include "web/session.hpp"

namespace vbi {

class SessionRegistry {
public:
    virtual ~SessionRegistry() = default;
    // Records a successful login (registraSessao); throws db::DbError.
    virtual void registraSessao(const web::Session& session) = 0;
    // Marks the session's row closed (encerraSessao).
    virtual void encerraSessao(const std::string& sessaoId) = 0;
    // Writes one message to the session log file (gravaLogSessao).
    virtual void gravaLogSessao(const std::string& message) = 0;
};

}  // namespace vbi
