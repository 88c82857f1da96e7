#pragma once
// The session registry: every login is a row of SESSION_CONTROL, closed when
// the session ends; a user keeps one open session, the newest login winning.
// Its routines run on the server-wide connection (a lease of the pool per
// routine). Each row names the server process that wrote it
// (InstanciaServidor), so that a process closes only its own rows when it
// stops, and the rows of a process that died are closed by one that runs.
// A web session lives in the memory of one process: ending one that lives
// elsewhere travels as a NOTIFY on a channel every process listens to.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/listener.hpp"
#include "server/instancia_servidor.hpp"
#include "web/session_registry.hpp"

namespace vbi {

class ControleSessao : public SessionRegistry {
public:
    static constexpr int kLarguraUserAgent = 200;  // SESSION_CONTROL.USER_AGENT

    // The channel on which processes ask each other to end a session; the message is its SessaoID.
    static constexpr const char* kCanalEncerramento = "vbi_encerra_sessao";

    // This process's live web sessions, as the registry reaches them.
    struct SessoesDoProcesso {
        // Ends the live session with that SessaoID; true when it lived here.
        std::function<bool(const std::string& sessaoId)> derruba;
        // The SessaoID of every live session.
        std::function<std::vector<std::string>()> vivas;
    };

    ControleSessao(db::Database& db, std::filesystem::path logFolder, SessoesDoProcesso sessoes);
    ~ControleSessao() override;

    // The session must be logged in (UsuarioLogado and UsuarioDigitado set)
    // and its lock held by the caller.
    void registraSessao(const web::Session& session) override;
    void encerraSessao(const std::string& sessaoId) override;
    void encerraOutrasSessoes(const std::string& sessaoIdProprio) override;
    // Here when the session lives here, otherwise through the channel.
    void derrubaSessao(const std::string& sessaoId) override;
    void excluiRegistroSessao(long long id) override;
    // "Log/Log_sessao_<date and time>.txt"; a failure to write it goes to the
    // operational log with the message.
    void gravaLogSessao(const std::string& message) override;

    // Closes again the rows whose close failed because the database was out
    // of reach (kept until then, or their sessions would stay open in the
    // registry until their users log in again); answers how many it closed.
    // Called every minute; a row it still cannot close is kept for the next time.
    long long retentaEncerramentos();

    // At shutdown: closes the open rows this process wrote.
    void encerraSessoesDaInstancia();
    // Closes the open rows of processes that no longer run (and of rows
    // written before rows named their process); answers how many rows. Called at
    // start-up and every minute; also keeps this process's own lock.
    long long encerraSessoesOrfas();

    // Starts listening to the channel: a session of this process that another
    // process ends is ended here. Whenever the channel is listened to again
    // after a lost connection, the live sessions whose row is closed are ended,
    // as a message sent meanwhile would have done; a session without a row
    // (never registered, or its row deleted) goes on.
    void ouveEncerramentos();
    // True while the channel is listened to (for the readiness check).
    bool ouvindo() const { return canal_ && canal_->listening(); }
    // This process's number among those sharing the database.
    long long instancia() { return instancia_.numero(); }

private:
    // Inserts the login's row and closes the user's open row registered first,
    // when that is another session: answers its SessaoID, or empty.
    std::string registraLinha(db::Executor& tx, const web::Session& session);
    void encerraSessoesFechadas();

    db::Database& db_;
    std::filesystem::path logFolder_;
    std::mutex pendentesMutex_;
    std::set<std::string> encerramentosPendentes_;  // SessaoIDs whose close failed
    SessoesDoProcesso sessoes_;
    InstanciaServidor instancia_;
    std::unique_ptr<db::Listener> canal_;
};

}  // namespace vbi
