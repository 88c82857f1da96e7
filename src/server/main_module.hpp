#pragma once
// The session module: what happens when a web session is created, before its
// first page (automatic login from the start URL), after a valid login, and
// when the session ends; and the grants that open screens.
#include "server/login_throttle.hpp"
#include "server/session_registry.hpp"
#include "web/context.hpp"

namespace vbi {

class MainModule : public web::Application {
public:
    static constexpr int kMaxTentativasLogin = 3;
    static constexpr const char* kFalhaConexao = "Falha ao conectar no banco de dados!";

    explicit MainModule(SessionRegistry* registry = nullptr) : registry_(registry) {}
    void setRegistry(SessionRegistry* registry) { registry_ = registry; }
    // The installed session registry; web::UserError when there is none.
    SessionRegistry& registry();

    static MainModule& of(web::Context& ctx);
    // Slows failed logins of every way in: the login form, the start URL and
    // the routes outside the web layer ("/validalogin", "/painel").
    LoginThrottle& freio() { return freio_; }

    void sessionCreated(web::Context& ctx) override;
    void startPage(web::Context& ctx, const std::map<std::string, std::string>& urlParams) override;
    bool holdsGrant(web::Context& ctx, long long option) override;
    void openByName(web::Context& ctx, const std::string& form) override;
    void sessionEnded(web::Session& session, web::EndReason reason) override;

    // After validaLogin answered valid and UsuarioLogado is set: the built-in
    // menu, the administrator's grants and the session registry. An error of
    // the grants ends the attempt (UsuarioLogado is cleared) and is thrown.
    void concluiLogin(web::Context& ctx);

private:
    // The start URL's "usuario" and "senha"; true when they logged the session in.
    bool loginAutomatico(web::Context& ctx, const std::string& usuario, const std::string& senha);
    void abreJanelaPrincipal(web::Context& ctx);

    SessionRegistry* registry_;
    LoginThrottle freio_;
};

}  // namespace vbi
