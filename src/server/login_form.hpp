#pragma once
// The login form: user and password, "Login", and the limit of failed attempts.
#include "web/screen.hpp"

namespace vbi {

class TfmLogin : public web::Screen {
public:
    static constexpr int kMaxTentativas = 3;
    static constexpr const char* kInvalido = "Usuário ou Senha Inválidos!";
    static constexpr const char* kExcesso = "Aplicação Finalizada por Excesso de Tentativas de Login!";

    TfmLogin();
    web::Access access() const override { return web::Access::Public; }
    std::string render(web::Context& ctx) override;

private:
    void btnLoginClick(web::Context& ctx, const web::Event& event);

    int tentativas_ = 0;  // failed attempts of this form
};

}  // namespace vbi
