/*
 * Sends one HTML e-mail through libcurl's SMTP client. leServidorSmtp reads and checks the server
 * settings. enviaEmail wraps envia, which sets the URL, TLS, timeouts, login, envelope, headers
 * and MIME body on a fresh CurlSession and runs the transfer. Every failure leaves as
 * std::runtime_error, its text prefixed by each layer it crosses.
 */
#include "notifications/email_sender.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdexcept>

#include "common/parameters.hpp"
#include "notifications/curl_session.hpp"
#include "notifications/mail_headers.hpp"

namespace vbi::notifications {
namespace {

constexpr int kPortaSemTlsImplicito = 587;
// Caps only the connection phase; CURLOPT_TIMEOUT covers the whole send.
constexpr std::chrono::seconds kTempoLimiteConexao{30};

ServidorSmtp leConfiguracao(db::Database& db) {
    ServidorSmtp c;
    c.remetente = retornaParametro("EMAIL_NOTIFICACAO_EMAIL", db);
    c.servidor = retornaParametro("SMTP_NOTIFICACAO_EMAIL", db);
    c.usuario = retornaParametro("USER_NOTIFICACAO_EMAIL", db);
    const std::string porta = retornaParametro("PORT_NOTIFICACAO_EMAIL", db);
    c.senha = retornaParametro("SENHA_NOTIFICACAO_EMAIL", db);
    // The whole text must be a number from 1 to 65535: "25 " fails on the trailing space, while
    // "0" and "70000" fail on the range.
    const auto [end, ec] = std::from_chars(porta.data(), porta.data() + porta.size(), c.porta);
    if (porta.empty() || ec != std::errc() || end != porta.data() + porta.size() || c.porta <= 0 || c.porta > 65535)
        throw std::runtime_error("'" + porta + "' não é uma porta SMTP válida");
    return c;
}

// Adds the installation's extra CA file to the certificates the system trusts.
CURLcode addExtraAuthorities(CURL*, void* sslContext, void* caFile) {
    // Runs as libcurl's SSL context callback; a file that cannot be loaded fails the transfer with
    // CURLE_SSL_CACERT_BADFILE.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    return X509_STORE_load_file(store, static_cast<const char*>(caFile)) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Failures before the server accepted connection, TLS and login.
bool failedBeforeSending(CURLcode code) {
    // These codes end the send with the bare libcurl text; any other code gets the "Erro no envio
    // do email:" prefix.
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: case CURLE_URL_MALFORMAT: case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT: case CURLE_SSL_CONNECT_ERROR: case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE: case CURLE_SSL_CERTPROBLEM: case CURLE_LOGIN_DENIED:
        case CURLE_AUTH_ERROR: case CURLE_USE_SSL_FAILED: case CURLE_WEIRD_SERVER_REPLY:
            return true;
        default:
            return false;
    }
}

using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Mime montaCorpo(CURL* curl, const MensagemEmail& m) {
    // The first part is the HTML text, quoted-printable; each attachment follows as a base64 part
    // with line breaks stripped from its name. The returned object must stay alive until the
    // transfer ends.
    Mime mime(curl_mime_init(curl), &curl_mime_free);
    curl_mimepart* html = curl_mime_addpart(mime.get());
    curl_mime_data(html, m.corpoHtml.data(), m.corpoHtml.size());
    curl_mime_type(html, "text/html; charset=utf-8");
    curl_mime_encoder(html, "quoted-printable");
    for (const AnexoEmail& anexo : m.anexos) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_data(part, anexo.conteudo.data(), anexo.conteudo.size());
        curl_mime_filename(part, semQuebras(anexo.nomeArquivo).c_str());
        curl_mime_type(part, anexo.tipoConteudo.c_str());
        curl_mime_encoder(part, "base64");
    }
    return mime;
}

void envia(const ServidorSmtp& smtp, const SegurancaEmail& seguranca, const MensagemEmail& m, std::chrono::seconds tempoLimite) {
    CurlSession session;
    CURL* curl = session.handle();
    const bool tlsImplicito = smtp.porta != kPortaSemTlsImplicito;
    const std::string url = std::string(tlsImplicito ? "smtps://" : "smtp://") + smtp.servidor + ":" +
                            std::to_string(smtp.porta);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // On 587 the login must not cross the network in the clear when the server can do better.
    if (!tlsImplicito) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // Level 2 on the next line checks that the certificate names the host; turning verification
    // off sets both checks to 0 together.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, seguranca.verificaCertificado ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, seguranca.verificaCertificado ? 2L : 0L);
    if (!seguranca.arquivoCA.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addExtraAuthorities);
        // The callback receives this pointer; seguranca outlives it because the transfer finishes
        // before envia returns.
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, seguranca.arquivoCA.c_str());
    }
    // With the default 300 s the connect limit is 30 s; a 10 s total makes it 10 s.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::min(kTempoLimiteConexao, tempoLimite).count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(tempoLimite.count()));
    // Without a user, no login is attempted.
    if (!smtp.usuario.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, smtp.usuario.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, smtp.senha.c_str());
    }
    // The envelope carries the bare address; the display name goes only into the From header.
    const std::string from = enderecoEnvelope(smtp.remetente);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    Headers recipients(curl_slist_append(nullptr, enderecoEnvelope(m.destinatario).c_str()), &curl_slist_free_all);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());

    Headers headers(nullptr, &curl_slist_free_all);
    // curl_slist_append returns the new head, so the list is released to it and the result taken
    // back into the owning pointer.
    for (const std::string& h : {"Date: " + dataCabecalho(), "From: " + enderecoComNome(m.nomeRemetente, smtp.remetente),
                                 "To: " + enderecoComNome("", m.destinatario),
                                 "Subject: " + cabecalhoCodificado(m.assunto)})
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    // For SMTP, libcurl sends this list as the message headers.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    const Mime mime = montaCorpo(curl, m);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = session.perform();
    if (code == CURLE_OK) return;
    if (failedBeforeSending(code)) throw std::runtime_error(session.error());
    throw std::runtime_error("Erro no envio do email:" + session.error());
}

}  // namespace

// Reads the server settings again on every call and allows kTempoLimiteEnvio for the send.
void enviaEmail(db::Database& db, const SegurancaEmail& seguranca, const MensagemEmail& mensagem) {
    enviaEmail(leServidorSmtp(db), seguranca, mensagem, kTempoLimiteEnvio);
}

void enviaEmail(const ServidorSmtp& smtp, const SegurancaEmail& seguranca, const MensagemEmail& mensagem,
                std::chrono::seconds tempoLimite) {
    try {
        envia(smtp, seguranca, mensagem, tempoLimite);
    } catch (const std::exception& e) {
        // A failure in envia reads "Erro na rotina de email:" followed by its own text.
        throw std::runtime_error(std::string("Erro na rotina de email:") + e.what());
    }
}

ServidorSmtp leServidorSmtp(db::Database& db) {
    try {
        return leConfiguracao(db);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro na rotina de email:") + e.what());
    }
}

}  // namespace vbi::notifications
