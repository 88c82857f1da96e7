/*
 * Serves the control panel at /painel. It keeps its own session store (paineis_) apart from the
 * application's web sessions, with a cookie scoped to /painel and SameSite Strict. GET shows the
 * login form or, once signed in, the monitor. POST checks the form's CSRF token, the throttle and
 * the configured user and password. The monitor lists this process's live web sessions, every
 * SESSION_CONTROL row, and the open rows of all processes, marking those of this process's
 * instance.
 */
#include "server/painel.hpp"

#include <fmt/chrono.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include "base/text_case.hpp"
#include "common/secret_compare.hpp"
#include "server/login.hpp"
#include "web/signed_token.hpp"
#include "web/templates.hpp"

namespace vbi {
namespace {

constexpr const char* kHtml = "text/html; charset=UTF-8";
// Cookie name, path and SameSite policy; whether it is Secure is decided per request from TLS.
const web::SessionCookie kCookiePainel{PainelControle::kCookie, "/painel", "Strict"};
// Anyone can open a login form: forms not logged in live a short time and the
// oldest give way (a form past its session still logs in, by its signed token).
constexpr web::SessionLimits kLimites{std::chrono::minutes(30), std::chrono::minutes(5), 1000};

// no-store keeps session lists and CSRF tokens out of browser and proxy caches.
void responde(httplib::Response& res, const std::string& html) {
    res.set_content(html, kHtml);
    res.set_header("Cache-Control", "no-store");
}

}  // namespace

// senhaPadrao_ is true when PainelSenha is not configured, in which case senha_ holds
// kSenhaPadrao.
PainelControle::PainelControle(db::Database& db, const ServerConfig& config, web::SessionStore& sessions,
                               LoginThrottle& freio, web::TrustedProxies proxies, ControleSessao& registro,
                               std::string nomeProcesso)
    : db_(db),
      sessions_(sessions),
      freio_(freio),
      proxies_(std::move(proxies)),
      registro_(registro),
      nomeProcesso_(std::move(nomeProcesso)),
      usuario_(config.setting("PainelUsuario", kUsuarioPadrao)),
      senha_(config.setting("PainelSenha", kSenhaPadrao)),
      senhaPadrao_(config.setting("PainelSenha").empty()),
      paineis_(kLimites, std::chrono::milliseconds(0)) {}

bool PainelControle::loginAceito(const std::string& usuario, const std::string& senha) const {
    // Both compared in full, so that the time taken does not tell which was wrong.
    const bool usuarioCerto = sameSecret(maiusculas(usuario), maiusculas(usuario_));
    // Upper-casing both sides makes the user and the password match regardless of letter case.
    const bool senhaCerta = sameSecret(maiusculas(senha), maiusculas(senha_));
    return usuarioCerto && senhaCerta;
}

void PainelControle::install(httplib::Server& http) {
    http.Get("/painel", [this](const httplib::Request& req, httplib::Response& res) { pagina(req, res); });
    http.Post("/painel", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
}

// Expired panel sessions are dropped on every lookup; a request without the cookie gets null.
std::shared_ptr<web::Session> PainelControle::sessaoDe(const httplib::Request& req) {
    // Panel sessions hold no screens: ending them is forgetting them.
    paineis_.takeExpired();
    const std::string token = kCookiePainel.read(req);
    return token.empty() ? nullptr : paineis_.find(token);
}

std::shared_ptr<web::Session> PainelControle::novaSessao(const httplib::Request& req, httplib::Response& res) {
    // The client address is taken through the trusted proxies; the cookie is marked for TLS only
    // when the request came over it.
    std::shared_ptr<web::Session> sessao = paineis_.create({web::clientAddress(req, proxies_), req.get_header_value("User-Agent")});
    kCookiePainel.set(res, sessao->cookieToken(), web::overTls(req, proxies_));
    return sessao;
}

void PainelControle::pagina(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<web::Session> sessao = sessaoDe(req);
    if (!sessao) sessao = novaSessao(req, res);
    // touch renews the session's life on every page view, signed in or not.
    sessao->touch();
    // The monitor reads the database and every live session: outside the panel session's lock.
    if (sessao->signedIn())
        responde(res, monitor());
    else
        responde(res, aguardaSenhaPropria(req) ? pedidoDeSenha() : formulario(*sessao, ""));
}

bool PainelControle::aguardaSenhaPropria(const httplib::Request& req) const {
    // The built-in password is published: it may only open the panel to
    // someone already on the server's machine.
    return senhaPadrao_ && !web::directLoopback(req, proxies_);
}

std::string PainelControle::pedidoDeSenha() {
    web::TemplateData data;
    data.set("erro", kDefinaSenha);
    data.set("temErro", true);
    data.set("semFormulario", true);
    return web::renderTemplate("server/painel_login", data);
}

void PainelControle::login(const httplib::Request& req, httplib::Response& res) {
    const std::string usuario = req.get_param_value("usuario");
    const std::string csrf = req.get_param_value("csrf");
    const bool tls = web::overTls(req, proxies_);
    std::shared_ptr<web::Session> sessao = sessaoDe(req);
    // A form left open past its session's life still counts, by its signed token.
    const bool formularioValido =
        sessao ? sameSecret(csrf, sessao->csrfToken()) : web::isSignedToken(csrf) && !paineis_.revoked(csrf);
    if (!sessao) sessao = novaSessao(req, res);
    // The lock is held for the rest of the login, so two posts for one session cannot both sign in
    // or miscount failures.
    std::lock_guard lock(sessao->mutex());
    sessao->touch();
    if (sessao->signedIn()) {
        // 303 makes the browser fetch the panel with GET instead of posting again.
        res.set_redirect("/painel", 303);
        return;
    }
    if (aguardaSenhaPropria(req)) {
        res.status = 403;
        responde(res, pedidoDeSenha());
        return;
    }
    if (!formularioValido) {
        res.status = 403;
        responde(res, formulario(*sessao, "A página expirou. Tente novamente."));
        return;
    }
    const std::string endereco = web::clientAddress(req, proxies_);
    // The callback answers whether the credentials matched, and the throttle counts the result
    // against the user and address.
    if (freio_.attempt(usuario, endereco, [&]() -> std::optional<bool> { return loginAceito(usuario, req.get_param_value("senha")); })) {
        // A new panel token after login, as for the web sessions.
        paineis_.signIn(*sessao);
        kCookiePainel.set(res, sessao->cookieToken(), tls);
        spdlog::info("painel de controle: login de '{}' a partir de {}", usuario, endereco);
        res.set_redirect("/painel", 303);
        return;
    }
    // Failures count on the panel session; reaching kMaxFalhas removes that session and expires
    // the cookie, so the next request starts a new one.
    const int falhas = ++sessao->values.TentativasLogin;
    spdlog::warn("painel de controle: tentativa {} de login falhou para o usuário '{}' a partir de {}", falhas, usuario, endereco);
    if (falhas >= kMaxFalhas) {
        paineis_.remove(*sessao);
        kCookiePainel.expire(res, tls);
        web::TemplateData data;
        data.set("mensagem", kLoginFalhou);
        responde(res, web::renderTemplate("server/painel_encerrado", data));
        return;
    }
    // The form is redrawn with the same session's CSRF token.
    responde(res, formulario(*sessao, "Usuário ou senha inválidos."));
}

std::string PainelControle::formulario(const web::Session& sessao, const std::string& erro) {
    web::TemplateData data;
    data.set("csrf", sessao.csrfToken());
    data.set("erro", erro);
    data.set("temErro", !erro.empty());
    return web::renderTemplate("server/painel_login", data);
}

// NVL turns rows without an instance into 0, and the rows are ordered by instance, then ID. On a
// database error, erro gets the message and the rows read so far are returned.
web::TemplateData PainelControle::sessoesDoCluster(long long propria, std::string& erro) {
    web::TemplateData linhas{web::TemplateData::type::list};
    try {
        const db::ResultSet abertas = db_.open(
            "SELECT NVL(SC.INSTANCIA, 0) AS INSTANCIA, SC.NOME_USUARIO, SC.SESSION_ID, SC.IP, SC.LAST_TIME FROM SESSION_CONTROL SC "
            "WHERE SC.ACTIVE = 1 ORDER BY 1, SC.ID");
        for (const db::Row row : abertas) {
            web::TemplateData linha;
            const long long instancia = row["INSTANCIA"].asInt();
            linha.set("instancia", std::to_string(instancia));
            linha.set("propria", instancia == propria);
            linha.set("usuario", row["NOME_USUARIO"].str());
            linha.set("sessaoId", row["SESSION_ID"].str());
            linha.set("endereco", row["IP"].str());
            linha.set("ultimoAcesso", row["LAST_TIME"].str());
            linhas.push_back(linha);
        }
    } catch (const std::exception& e) {
        erro = e.what();
    }
    return linhas;
}

std::string PainelControle::monitor() {
    web::TemplateData vivas{web::TemplateData::type::list};
    // lastRequestWallClock is read before the lock; the lock is held only while the session's
    // values and client are read.
    for (const std::shared_ptr<web::Session>& session : sessions_.live()) {
        web::TemplateData linha;
        linha.set("sessaoId", session->sessaoId());
        linha.set("ultimaRequisicao", fmt::format("{:%d/%m/%Y %H:%M:%S}", std::chrono::floor<std::chrono::seconds>(
                                                                              session->lastRequestWallClock())));
        // The values and the client belong to the session's own requests.
        std::lock_guard lock(session->mutex());
        linha.set("usuario", session->values.LoginUsuario);
        linha.set("endereco", session->client.address);
        vivas.push_back(linha);
    }

    web::TemplateData colunas{web::TemplateData::type::list};
    web::TemplateData linhas{web::TemplateData::type::list};
    std::string erro;
    try {
        // The columns are taken from the result set, so the table follows whatever columns
        // SESSION_CONTROL has.
        const db::ResultSet registro = db_.open("SELECT * FROM SESSION_CONTROL");
        for (const db::Column& c : registro.columns()) colunas.push_back(web::TemplateData("nome", c.name));
        for (const db::Row row : registro) {
            web::TemplateData valores{web::TemplateData::type::list};
            for (size_t c = 0; c < registro.columns().size(); ++c)
                valores.push_back(web::TemplateData("valor", row[static_cast<int>(c)].str()));
            linhas.push_back(web::TemplateData("valores", valores));
        }
    } catch (const std::exception& e) {
        erro = e.what();
    }
    // When the instance cannot be read it stays 0 and erroCluster holds the message, which
    // sessoesDoCluster overwrites if its own query fails too.
    long long instancia = 0;
    std::string erroCluster;
    try {
        instancia = registro_.instancia();
    } catch (const std::exception& e) {
        erroCluster = e.what();
    }
    web::TemplateData data;
    data.set("processo", nomeProcesso_);
    data.set("instancia", std::to_string(instancia));
    data.set("cluster", sessoesDoCluster(instancia, erroCluster));
    data.set("erroCluster", erroCluster);
    data.set("temErroCluster", !erroCluster.empty());
    data.set("vivas", vivas);
    data.set("colunas", colunas);
    data.set("linhas", linhas);
    data.set("erro", erro);
    data.set("temErro", !erro.empty());
    return web::renderTemplate("server/painel_monitor", data);
}

}  // namespace vbi
