#pragma once
// The values of one web session, named as the screens name them. They belong
// to that session alone; screens read and write them through their context.
#include <string>

namespace vbi::web {

// What the user-agent says about the client; only `celular` changes screens.
struct Plataforma {
    bool celular = false;  // a phone gets the phone screens
    bool tablet = false;   // a tablet is not a phone and gets the desktop
};

struct SessionValues {
    std::string SessaoID;            // identifier of the web session (public, not the cookie)
    Plataforma PlataformaCliente;
    std::string UsuarioDigitado;     // login name as typed
    std::string SenhaDigitada;       // password as typed on the login form
    std::string UsuarioLogado;       // SEQ_PLA_USUARIO; empty before login
    std::string LoginUsuario;        // APELIDO as stored
    int TentativasLogin = 0;         // failed logins from the start URL
    std::string IDDashboardURL;      // start URL "iddashboard"

    std::string IDDashboardMenuSel, DescDashboardSel;
    std::string IDDashboardMobileSel;
    std::string ParamFiltroDetalhe, IDDashboardDetalhe, NomeParamDetalhe, FiltroDetalhe;
    std::string IDDashboardSel, IDIndicadorSel, DescIndicadorSel, IDConsultaSel, DescConsultaSel;
    std::string IDIndicadorDetalhe;
    std::string IDDashboardFiltro, ValoresFiltro;
    std::string IDNotificacaoSel, IDNotiQuerySel, UsuarioDeviceSel;

    bool logado() const { return !UsuarioLogado.empty(); }
};

}  // namespace vbi::web
