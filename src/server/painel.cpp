#include "server/painel.hpp"

#include <algorithm>
#include <fmt/chrono.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include "base/text_case.hpp"
#include "server/login.hpp"
#include "web/templates.hpp"

namespace vbi {
namespace {

constexpr const char* kHtml = "text/html; charset=UTF-8";
constexpr auto kValidadeSessao = std::chrono::minutes(30);
constexpr size_t kMaxSessoes = 1000;  // anyone can open a login form: the oldest forms give way

std::string cookieDe(const httplib::Request& req) {
    const std::string header = req.get_header_value("Cookie");
    const std::string key = std::string(PainelControle::kCookie) + "=";
    size_t at = header.find(key);
    while (at != std::string::npos && at != 0 && header[at - 1] != ' ' && header[at - 1] != ';') at = header.find(key, at + 1);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size();
    const size_t end = header.find(';', start);
    return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string cookie(const std::string& token) {
    return std::string(PainelControle::kCookie) + "=" + token + "; Path=/painel; HttpOnly; SameSite=Strict";
}

bool mesmoTexto(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void responde(httplib::Response& res, const std::string& html) {
    res.set_content(html, kHtml);
    res.set_header("Cache-Control", "no-store");
}

}  // namespace

PainelControle::PainelControle(db::Database& db, const ServerConfig& config, web::SessionStore& sessions)
    : db_(db),
      sessions_(sessions),
      usuario_(config.setting("PainelUsuario", kUsuarioPadrao)),
      senha_(config.setting("PainelSenha", kSenhaPadrao)) {}

bool PainelControle::loginAceito(const std::string& usuario, const std::string& senha) const {
    // Both compared in full, so that the time taken does not tell which was wrong.
    const bool usuarioCerto = mesmoTexto(maiusculas(usuario), maiusculas(usuario_));
    const bool senhaCerta = mesmoTexto(maiusculas(senha), maiusculas(senha_));
    return usuarioCerto && senhaCerta;
}

void PainelControle::install(httplib::Server& http) {
    http.Get("/painel", [this](const httplib::Request& req, httplib::Response& res) { pagina(req, res); });
    http.Post("/painel", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
}

void PainelControle::descartaAntigas() {
    const auto agora = std::chrono::steady_clock::now();
    std::erase_if(sessoes_, [&](const auto& item) { return agora - item.second.ultimoUso > kValidadeSessao; });
    while (sessoes_.size() >= kMaxSessoes) {
        const auto antiga = std::min_element(sessoes_.begin(), sessoes_.end(), [](const auto& a, const auto& b) {
            return a.second.ultimoUso < b.second.ultimoUso;
        });
        sessoes_.erase(antiga);
    }
}

std::pair<std::string, PainelControle::SessaoPainel*> PainelControle::sessaoDe(const httplib::Request& req,
                                                                                httplib::Response& res) {
    descartaAntigas();
    std::string token = cookieDe(req);
    auto it = sessoes_.find(token);
    if (it == sessoes_.end()) {
        token = web::randomToken();
        SessaoPainel nova;
        nova.csrf = web::randomToken();
        it = sessoes_.emplace(token, std::move(nova)).first;
        res.set_header("Set-Cookie", cookie(token));
    }
    it->second.ultimoUso = std::chrono::steady_clock::now();
    return {token, &it->second};
}

void PainelControle::pagina(const httplib::Request& req, httplib::Response& res) {
    bool logado = false;
    std::string html;
    {
        std::lock_guard lock(mutex_);
        const auto [token, sessao] = sessaoDe(req, res);
        logado = sessao->logado;
        if (!logado) html = formulario(*sessao, "");
    }
    // The monitor reads the database and every live session: outside the panel's lock.
    responde(res, logado ? monitor() : html);
}

void PainelControle::login(const httplib::Request& req, httplib::Response& res) {
    const std::string usuario = req.get_param_value("usuario");
    std::lock_guard lock(mutex_);
    auto [token, sessao] = sessaoDe(req, res);
    if (sessao->logado) {
        res.set_redirect("/painel", 303);
        return;
    }
    if (!mesmoTexto(req.get_param_value("csrf"), sessao->csrf)) {
        res.status = 403;
        responde(res, formulario(*sessao, "A página expirou. Tente novamente."));
        return;
    }
    if (loginAceito(usuario, req.get_param_value("senha"))) {
        // A new panel token after login, as for the web sessions.
        SessaoPainel entrou = *sessao;
        entrou.logado = true;
        sessoes_.erase(token);
        const std::string novo = web::randomToken();
        sessoes_.emplace(novo, entrou);
        res.set_header("Set-Cookie", cookie(novo));
        spdlog::info("painel de controle: login de '{}' a partir de {}", usuario, req.remote_addr);
        res.set_redirect("/painel", 303);
        return;
    }
    ++sessao->falhas;
    spdlog::warn("painel de controle: tentativa {} de login falhou para o usuário '{}' a partir de {}", sessao->falhas, usuario,
                 req.remote_addr);
    if (sessao->falhas >= kMaxFalhas) {
        sessoes_.erase(token);
        res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/painel; Max-Age=0; HttpOnly; SameSite=Strict");
        web::TemplateData data;
        data.set("mensagem", kLoginFalhou);
        responde(res, web::renderTemplate("server/painel_encerrado", data));
        return;
    }
    responde(res, formulario(*sessao, "Usuário ou senha inválidos."));
}

std::string PainelControle::formulario(const SessaoPainel& sessao, const std::string& erro) {
    web::TemplateData data;
    data.set("csrf", sessao.csrf);
    data.set("erro", erro);
    data.set("temErro", !erro.empty());
    return web::renderTemplate("server/painel_login", data);
}

std::string PainelControle::monitor() {
    web::TemplateData vivas{web::TemplateData::type::list};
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
    web::TemplateData data;
    data.set("vivas", vivas);
    data.set("colunas", colunas);
    data.set("linhas", linhas);
    data.set("erro", erro);
    data.set("temErro", !erro.empty());
    return web::renderTemplate("server/painel_monitor", data);
}

}  // namespace vbi
