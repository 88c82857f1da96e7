#pragma once
// The session module: what happens when a web session is created, before its
// first page (automatic login from the start URL), after a valid login, and
// when the session ends; and the grants that open screens.
#include "web/login_throttle.hpp"
#include "web/session_registry.hpp"
#include "web/context.hpp"

namespace vbi {

class MainModule : public web::Application {
public:
    static constexpr int kMaxTentativasLogin = 3;
    static constexpr const char* kFalhaConexao = "Falha ao conectar no banco de dados!";

    explicit MainModule(SessionRegistry* registry = nullptr) : registry_(registry) {}
    void setRegistry(SessionRegistry* registry) { registry_ = registry; }
    SessionRegistry& registry() override;
    LoginThrottle& freio() override { return freio_; }

    void sessionCreated(web::Context& ctx) override;
    void startPage(web::Context& ctx, const std::map<std::string, std::string>& urlParams) override;
    bool holdsGrant(web::Context& ctx, long long option) override;
    void openByName(web::Context& ctx, const std::string& form) override;
    void sessionEnded(web::Session& session, web::EndReason reason) override;

    void concluiLogin(web::Context& ctx) override;

private:
    // Logs the session in with the start URL's "usuario" and "senha"; true
    // when they were refused (a database out of reach refuses nothing).
    bool loginRecusado(web::Context& ctx, const std::string& usuario, const std::string& senha);
    // The main window of a desktop or a phone, with the dashboard the start URL's
    // "iddashboard" named (empty: none) when the user holds its option.
    void abreJanelaPrincipal(web::Context& ctx, const std::string& idDashboardURL);

    SessionRegistry* registry_;
    LoginThrottle freio_;
};

}  // namespace vbi
