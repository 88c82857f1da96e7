#pragma once
// The seam between the session module and the session registry
// (SESSION_CONTROL): the login records the session through it, a session
// ended by logout, time-out or a closed browser is closed through it, and the
// session-control screen ends and deletes sessions through it. The server
// module installs the registry; without one, sessions are simply not recorded.
#include <string>

#include "web/session.hpp"

namespace vbi {

class SessionRegistry {
public:
    virtual ~SessionRegistry() = default;
    // Records a successful login and closes the user's oldest other open
    // session (registraSessao); throws db::DbError.
    virtual void registraSessao(const web::Session& session) = 0;
    // Marks the session's row closed (encerraSessao).
    virtual void encerraSessao(const std::string& sessaoId) = 0;
    // Closes and ends every open session but the caller's (encerraOutrasSessoes).
    virtual void encerraOutrasSessoes(const std::string& sessaoIdProprio) = 0;
    // Ends the live web session with that identifier, if there is one (derrubaSessao).
    virtual void derrubaSessao(const std::string& sessaoId) = 0;
    // Deletes one row; the web session itself goes on (excluiRegistroSessao).
    virtual void excluiRegistroSessao(long long id) = 0;
    // Writes one message to the session log file (gravaLogSessao).
    virtual void gravaLogSessao(const std::string& message) = 0;
};

}  // namespace vbi
