#pragma once
// The dashboard page's sharing panel "Compartilhar dashboard": recipients
// chosen only among the addresses the search offered, each once; the subject
// and body; the browser's capture of the dashboard, stored in DASHCOMPARTILHA
// for this request only, made into "Dashboard.pdf" and mailed to each
// recipient (or offered as a download) after the request has answered.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::dashboard {

// The largest capture event the server takes (the image as base64 in JSON);
// the page lowers the JPEG quality to fit, and says so when it cannot.
inline constexpr size_t kTamanhoMaximoCaptura = 6 * 1024 * 1024;

// What the page knows of the dashboard being shared.
struct DashboardCompartilhado {
    std::string telaId;
    std::string idDashboard;
    std::string titulo;
    std::string resumoFiltros;  // "Filtro(s) ativos: A: x | B: y"; empty with no filter set
};

class PainelCompartilhar {
public:
    // The panel's HTML inside the page (hidden until opened).
    std::string html(const std::string& telaId) const;

    // The share icon: the capture and editor libraries, then the panel opened with the title as subject.
    void abre(web::Context& ctx, const DashboardCompartilhado& dash);
    void busca(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e);
    void escolhe(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e);
    void limpa(web::Context& ctx, const DashboardCompartilhado& dash);
    // "Enviar Email" or "Baixar PDF": checks, keeps the request, asks the browser for the capture.
    void pede(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e);
    // The capture of the request: stored, then PDF and mail in the background.
    void recebeImagem(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e);

private:
    struct Pedido {
        int numero = 0;
        bool baixar = false;
        std::string assunto, corpoHtml, endereco;
        std::vector<std::string> destinatarios;
    };
    void enviaLista(web::Context& ctx, const std::string& telaId);
    void termina(web::Context& ctx, const std::string& telaId);

    std::vector<std::string> oferecidos_;    // what the last searches returned
    std::vector<std::string> destinatarios_;
    std::optional<Pedido> pedido_;            // waiting for its capture
    int contador_ = 0;
};

}  // namespace vbi::dashboard
