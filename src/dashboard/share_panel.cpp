/*
 * Runs the sharing panel through a sequence of browser events on one PainelCompartilhar. busca
 * fills oferecidos_ from the user search, and escolhe and limpa edit destinatarios_ and echo it to
 * the page. pede checks the recipients and the send quota, then keeps a numbered Pedido before
 * asking the page for a capture. recebeImagem accepts only the capture carrying that number. It
 * checks the image and stores it in DASHCOMPARTILHA; a background task then reads it back, writes
 * the PDF, mails or keeps it, deletes the row, and returns a continuation that reports the outcome
 * on the page.
 */
#include "dashboard/share_panel.hpp"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spdlog/spdlog.h>

#include "base/base64.hpp"
#include "base/text.hpp"
#include "common/image_size.hpp"
#include "common/parameters.hpp"
#include "dashboard/screen_call.hpp"
#include "dashboard/share_mail.hpp"
#include "dashboard/share_pdf.hpp"
#include "dashboard/share_rate.hpp"
#include "database/query.hpp"
#include "notifications/notification_settings.hpp"
#include "web/browser_libraries.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/session_store.hpp"
#include "web/templates.hpp"

namespace vbi::dashboard {
namespace {

// TEXTO_FILTRO takes at most this many; the summary is cut with cortaTexto before the insert.
constexpr size_t kTamanhoTextoFiltro = 500;  // DASHCOMPARTILHA.TEXTO_FILTRO
constexpr const char* kSemDestinatario = "Selecione ao menos um destinatário para enviar o email";

std::string agora() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local struct, so background tasks running at the same time do not share
    // the static buffer that std::localtime uses.
    localtime_r(&t, &local);
    char texto[32];
    // The 32-byte buffer holds the 19 characters of "dd/mm/yyyy hh:mm:ss" plus the terminator.
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &local);
    return texto;
}

// The picture of a "data:image/jpeg;base64,..." or "data:image/png;base64,..." address,
// only when its bytes are of the type it declares.
std::optional<std::string> imagemDoEndereco(const std::string& endereco) {
    static constexpr std::pair<std::string_view, TipoImagem> kTipos[] = {{"data:image/jpeg;base64,", TipoImagem::Jpeg},
                                                                         {"data:image/png;base64,", TipoImagem::Png}};
    for (const auto& [prefixo, tipo] : kTipos) {
        // The first matching prefix decides. A PNG prefix carrying JPEG bytes, or text that
        // bytesDeBase64 rejects, returns nothing without trying the other type.
        if (endereco.rfind(prefixo, 0) != 0) continue;
        std::optional<std::string> bytes = bytesDeBase64(std::string_view(endereco).substr(prefixo.size()));
        if (bytes && tipoImagem(*bytes) == tipo) return bytes;
        return std::nullopt;
    }
    return std::nullopt;
}

// Only an http(s) page address of this server's: its origin and path, with the dashboard named.
std::string enderecoDoDashboard(const std::string& pagina, const std::string& idDashboard) {
    if (pagina.rfind("http://", 0) != 0 && pagina.rfind("https://", 0) != 0) return "";
    const size_t fimOrigem = pagina.find('/', pagina.find("//") + 2);
    const std::string origem = pagina.substr(0, fimOrigem);
    if (origem.find_first_of("?#\"'<> ") != std::string::npos) return "";
    return origem + "/?iddashboard=" + idDashboard;
}

void apaga(const std::filesystem::path& arquivo) {
    std::error_code ec;
    // The error_code overload keeps a missing or undeletable file from throwing inside the
    // background task.
    std::filesystem::remove(arquivo, ec);
}

}  // namespace

std::string PainelCompartilhar::html(const std::string& telaId) const {
    web::TemplateData data;
    data.set("id", telaId + "-compartilhar");
    data.set("idJson", web::scriptJson(telaId));
    // 6 MiB less 64 KiB, that is 6225920 bytes, is given to the image so the whole event fits
    // under kTamanhoMaximoCaptura; the MB figure shown is 6.
    data.set("limiteCaptura", std::to_string(kTamanhoMaximoCaptura - 64 * 1024));  // room for the event's other fields
    data.set("limiteCapturaMb", std::to_string(kTamanhoMaximoCaptura / (1024 * 1024)));
    return web::renderTemplate("dashboard/share_panel", data);
}

void PainelCompartilhar::abre(web::Context& ctx, const DashboardCompartilhado& dash) {
    ctx.browser().load(web::libraryFiles({web::Library::Capture, web::Library::HtmlEditor}));
    // The libraries are loaded before the call, so abreCompartilhar runs with the capture and
    // editor scripts present.
    chamaTela(ctx, dash.telaId, "abreCompartilhar", web::scriptJson(dash.titulo));
}

void PainelCompartilhar::busca(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e) {
    const std::string texto = e.param("texto");
    // Texts of three code points or fewer get no answer at all.
    if (!textoBuscavel(texto)) return;
    std::vector<std::string> achados;
    try {
        achados = buscaDestinatarios(ctx.db(), texto);
    } catch (const std::exception& erro) {
        ctx.browser().growl(web::GrowlKind::Error, erro.what());
        return;
    }
    for (const std::string& email : achados)
        if (std::find(oferecidos_.begin(), oferecidos_.end(), email) == oferecidos_.end()) oferecidos_.push_back(email);
    chamaTela(ctx, dash.telaId, "sugestoes", web::scriptJson(achados));
}

void PainelCompartilhar::escolhe(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e) {
    const std::string email = e.param("email");
    // Any address the server did not offer is refused, so the page cannot add one that was typed
    // or made up.
    if (std::find(oferecidos_.begin(), oferecidos_.end(), email) == oferecidos_.end()) {
        ctx.browser().growl(web::GrowlKind::Error, "Destinatário não encontrado na busca.");
        return;
    }
    const LimitesCompartilhamento limites = leLimitesCompartilhamento(ctx.config());
    const bool novo = std::find(destinatarios_.begin(), destinatarios_.end(), email) == destinatarios_.end();
    // An address already in the list is ignored. A new one is refused once the list reaches
    // destinatariosPorEnvio, which is read from the configuration on each choice.
    if (novo && std::ssize(destinatarios_) >= limites.destinatariosPorEnvio)
        ctx.browser().growl(web::GrowlKind::Error, textoLimiteDestinatarios(limites));
    else if (novo)
        destinatarios_.push_back(email);
    enviaLista(ctx, dash.telaId);  // the page shows the list as kept
}

void PainelCompartilhar::limpa(web::Context& ctx, const DashboardCompartilhado& dash) {
    destinatarios_.clear();
    enviaLista(ctx, dash.telaId);
}

void PainelCompartilhar::enviaLista(web::Context& ctx, const std::string& telaId) {
    chamaTela(ctx, telaId, "destinatarios", web::scriptJson(destinatarios_));
}

void PainelCompartilhar::termina(web::Context& ctx, const std::string& telaId) { chamaTela(ctx, telaId, "compartilhado"); }

void PainelCompartilhar::pede(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e) {
    Pedido pedido;
    pedido.baixar = e.param("modo") == "pdf";
    // Download mode needs no recipients and skips the send quota.
    if (!pedido.baixar && destinatarios_.empty()) {
        ctx.browser().growl(web::GrowlKind::Info, kSemDestinatario);
        termina(ctx, dash.telaId);
        return;
    }
    if (!pedido.baixar) {
        std::optional<std::string> recusa;
        try {
            // registraEnvio returns a refusal text or nothing. An exception is treated as a
            // refusal too, so nothing is captured when the quota cannot be checked.
            recusa = registraEnvio(ctx.db(), ctx.valores().UsuarioLogado, leLimitesCompartilhamento(ctx.config()));
        } catch (const std::exception& erro) {
            recusa = erro.what();
        }
        if (recusa) {
            ctx.browser().growl(web::GrowlKind::Error, *recusa);
            termina(ctx, dash.telaId);
            return;
        }
    }
    // Each request gets a new number. Assigning pedido_ replaces any request still waiting, so
    // that request's capture then fails the number check in recebeImagem.
    pedido.numero = ++contador_;
    pedido.assunto = e.param("assunto");
    // The body is cleaned here while the subject stays as typed. The recipients are copied, so
    // later edits of the list do not change this request.
    pedido.corpoHtml = limpaCorpoHtml(e.param("corpo"));
    pedido.endereco = enderecoDoDashboard(e.param("pagina"), dash.idDashboard);
    pedido.destinatarios = destinatarios_;
    pedido_ = std::move(pedido);
    chamaTela(ctx, dash.telaId, "captura", std::to_string(pedido_->numero));
}

void PainelCompartilhar::recebeImagem(web::Context& ctx, const DashboardCompartilhado& dash, const web::Event& e) {
    if (!pedido_ || e.param("pedido") != std::to_string(pedido_->numero)) return;  // an old or forged capture
    // The request is taken out before any check, so a failed capture ends it, and a second event
    // with the same number is ignored.
    Pedido pedido = std::move(*pedido_);
    pedido_.reset();
    if (!e.param("erro").empty()) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao capturar o dashboard: " + e.param("erro"));
        termina(ctx, dash.telaId);
        return;
    }
    const std::optional<std::string> imagem = imagemDoEndereco(e.param("base64Data"));
    if (!imagem) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao capturar o dashboard: a imagem recebida não é JPEG nem PNG.");
        termina(ctx, dash.telaId);
        return;
    }
    // Before the PDF library sees it: it would allocate the whole declared raster.
    if (const std::optional<std::string> recusa = recusaTamanhoImagem(*imagem, pixelsMaximosImagem(ctx.config()))) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao capturar o dashboard: " + *recusa);
        termina(ctx, dash.telaId);
        return;
    }
    try {
        // A full background queue is reported before the insert, so no row is stored without a
        // task to delete it.
        ctx.exigeVagaSegundoPlano();  // before the capture is stored for the work
    } catch (const web::UserError& cheia) {
        ctx.browser().growl(web::GrowlKind::Error, cheia.what());
        termina(ctx, dash.telaId);
        return;
    }
    std::string id;
    try {
        id = std::to_string(proximoID(ctx.db()));
        db::Query insere(
            "INSERT INTO DASHCOMPARTILHA (ID, OBJETO, DESCRICAO, SEQ_PLA_USUARIO, ID_DASHBOARD, TEXTO_FILTRO)"
            " VALUES (:ID, :OBJETO, :DESCRICAO, :USUARIO, :DASHBOARD, :FILTRO)");
        // OBJETO holds the image as base64 text; the background task decodes it again.
        insere.text("ID", id).text("OBJETO", base64(*imagem)).text("DESCRICAO", dash.titulo);
        insere.text("USUARIO", ctx.valores().UsuarioLogado).text("DASHBOARD", dash.idDashboard);
        insere.text("FILTRO", cortaTexto(dash.resumoFiltros, kTamanhoTextoFiltro));
        ctx.db().execute(insere);
    } catch (const std::exception& erro) {
        ctx.browser().growl(web::GrowlKind::Error, std::string("Erro ao inserir na tabela temporaria: '") + erro.what() + "'");
        termina(ctx, dash.telaId);
        return;
    }
    const std::filesystem::path pasta = ctx.config().tempFolder();
    // The id and the random part keep file names apart in the shared temporary folder, even for
    // repeated requests.
    const std::filesystem::path arquivo = pasta / ("compartilha-" + id + "-" + web::randomToken().substr(0, 16) + ".pdf");
    if (pedido.baixar) ctx.reserveDownload(arquivo);  // goes with the session if it ends before the download
    // The task captures everything by value except the database, which it takes by reference, and
    // this panel. The notification settings are read now, during the request.
    ctx.emSegundoPlano(dash.telaId, [&banco = ctx.db(), seguranca = notifications::leConfiguracaoNotificacoes(ctx.config()).email,
                                     pedido = std::move(pedido), usuario = ctx.valores().UsuarioLogado, id, pasta, arquivo,
                                     telaId = dash.telaId, this]() -> web::Conclusao {
        std::string erro;
        bool feito = false;
        try {
            // Only this request's row: another tab of the same user may be sharing too.
            db::Query le("SELECT OBJETO, DESCRICAO, TEXTO_FILTRO FROM DASHCOMPARTILHA WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
            le.text("ID", id).text("USUARIO", usuario);
            const db::ResultSet linhas = banco.open(le);
            // No row means it is gone or belongs to another user; this message becomes the error
            // shown on the page.
            if (linhas.empty()) throw std::runtime_error("a captura do dashboard não foi encontrada");
            const db::Row linha = linhas.front();
            PaginaCompartilhada pagina{linha["DESCRICAO"].str(), linha["TEXTO_FILTRO"].str(),
                                       bytesDeBase64(linha["OBJETO"].str()).value_or(""), agora()};
            std::filesystem::create_directories(pasta);
            try {
                gravaPdfCompartilhado(pagina, arquivo);
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("Erro ao gerar o PDF do dashboard: ") + e.what());
            }
            if (!pedido.baixar) {
                // The mail attaches the bytes of the file just written, read whole in binary mode.
                std::ifstream entrada(arquivo, std::ios::binary);
                std::ostringstream bytes;
                bytes << entrada.rdbuf();
                enviaCompartilhado(banco, seguranca, {pedido.assunto, pedido.corpoHtml, pedido.endereco, pedido.destinatarios, bytes.str()});
            }
            feito = true;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // A mailed PDF, or any failure, removes the file; only a successful download keeps it for
        // offerDownload.
        if (!pedido.baixar || !feito) apaga(arquivo);
        std::string erroRemocao;
        try {
            // The delete runs whatever happened above, so the capture does not stay in the table.
            // Its own failure is reported separately and does not hide the main result.
            db::Query remove("DELETE FROM DASHCOMPARTILHA WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
            remove.text("ID", id).text("USUARIO", usuario);
            banco.execute(remove);
        } catch (const std::exception& e) {
            erroRemocao = std::string("Erro ao deletar tabela temporaria: '") + e.what() + "'";
        }
        // The continuation runs later with a context of the page. It reports the error, offers the
        // file, or counts the recipients, and it always ends with termina.
        return [=, this](web::Context& ctx) {
            if (!erro.empty()) ctx.browser().growl(web::GrowlKind::Error, erro);
            else if (pedido.baixar) {
                ctx.offerDownload(arquivo, "Dashboard.pdf", "application/pdf");
            } else {
                ctx.browser().growl(web::GrowlKind::Success,
                                    "Dashboard enviado para " + std::to_string(pedido.destinatarios.size()) + " destinatário(s).");
            }
            if (!erroRemocao.empty()) ctx.browser().growl(web::GrowlKind::Error, erroRemocao);
            termina(ctx, telaId);
        };
    });
}

}  // namespace vbi::dashboard
