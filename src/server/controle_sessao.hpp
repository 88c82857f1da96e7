#pragma once
// The session registry: every login is a row of SESSION_CONTROL, closed when
// the session ends; a user keeps one open session, the newest login winning.
// Its routines run on the server-wide connection (a lease of the pool per
// routine); ending a live web session is handed to `derruba`, which knows the
// live sessions of this process. Each row names the server process that wrote
// it (InstanciaServidor), so that a process closes only its own rows when it
// stops, and the rows of a process that died are closed by one that runs.
#include <filesystem>
#include <functional>
#include <string>

#include "database/database.hpp"
#include "server/instancia_servidor.hpp"
#include "web/session_registry.hpp"

namespace vbi {

class ControleSessao : public SessionRegistry {
public:
    static constexpr int kLarguraUserAgent = 200;  // SESSION_CONTROL.USER_AGENT

    using Derruba = std::function<void(const std::string& sessaoId)>;

    ControleSessao(db::Database& db, std::filesystem::path logFolder, Derruba derruba)
        : db_(db), logFolder_(std::move(logFolder)), derruba_(std::move(derruba)), instancia_(db) {}

    // The session must be logged in (UsuarioLogado and UsuarioDigitado set)
    // and its lock held by the caller.
    void registraSessao(const web::Session& session) override;
    void encerraSessao(const std::string& sessaoId) override;
    void encerraOutrasSessoes(const std::string& sessaoIdProprio) override;
    void derrubaSessao(const std::string& sessaoId) override { derruba_(sessaoId); }
    void excluiRegistroSessao(long long id) override;
    // "Log/Log_sessao_<date and time>.txt"; a failure to write it goes to the
    // operational log with the message.
    void gravaLogSessao(const std::string& message) override;

    // At shutdown: closes the open rows this process wrote.
    void encerraSessoesDaInstancia();
    // Closes the open rows of processes that no longer run (and of rows
    // written before rows named their process); answers how many rows. Called at
    // start-up and every minute; also keeps this process's own lock.
    long long encerraSessoesOrfas();

private:
    db::Database& db_;
    std::filesystem::path logFolder_;
    Derruba derruba_;
    InstanciaServidor instancia_;
};

}  // namespace vbi
