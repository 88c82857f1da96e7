#pragma once
// "Controle de sessão": the open sessions, which an administrator can end or
// delete, and each typed user name's last access.
#include <string>
#include <vector>

#include "web/screen.hpp"

namespace vbi {

class TfmControleSessao : public web::Screen {
public:
    static constexpr const char* kPerguntaExcluir = "Deseja Excluir a sessão?";

    TfmControleSessao();
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    struct SessaoAtiva {
        long long id = 0;
        std::string seqPlaUsuario, nomeUsuario, sessionId, ip, lastTime, userAgent, userData;
    };
    struct UltimoAcesso {
        std::string nomeUsuario, ultimoAcesso;
    };

    void leSessoesAtivas(web::Context& ctx);
    void leLogAcesso(web::Context& ctx);

    void btnLimparSessoesClick(web::Context& ctx, const web::Event& event);
    void btnAtualizarClick(web::Context& ctx, const web::Event& event);
    void btnExcluirSessaoClick(web::Context& ctx, const web::Event& event);
    void excluirSessaoResposta(web::Context& ctx, const web::Event& event);

    std::vector<SessaoAtiva> sessoesAtivas_;  // qSessoesAtivas
    std::vector<UltimoAcesso> logAcesso_;     // qLogAcesso
    long long idExcluir_ = 0;                 // the row whose deletion awaits the answer
};

}  // namespace vbi
