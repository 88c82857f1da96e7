/*
 * Derives the web layer's settings from CONFIG.INI and assembles `WebFront`. The constructor
 * builds the body limits, the application, the registry, the phone commands and the panel in that
 * order. The registry's callbacks reach back into `application_`, so it must exist first. Routes
 * are installed commands first, then panel, then application. The body caps and request logging go
 * on last.
 */
#include "server/web_front.hpp"

#include <algorithm>
#include <cctype>
#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sstream>
#include <unistd.h>

#include "base/text.hpp"
#include "dashboard/share_panel.hpp"
#include "web/request_metrics.hpp"
#include "web/upload.hpp"

namespace vbi {

namespace {

constexpr long long kTamanhoMaximoRequisicaoMb = 4;

}  // namespace

web::SessionLimits limitesSessao(const ServerConfig& config) {
    const web::SessionLimits padrao;
    const std::chrono::milliseconds logado(configuracaoPositiva(config, "TempoSessao", padrao.timeout.count()));
    const std::chrono::milliseconds anonimo(configuracaoPositiva(config, "TempoSessaoAnonima", padrao.anonymousTimeout.count()));
    // A session not logged in never outlives a logged-in one.
    return {logado, std::min(anonimo, logado),
            static_cast<size_t>(configuracaoPositiva(config, "MaximoSessoesAnonimas", static_cast<long long>(padrao.maxAnonymous)))};
}

std::string origensIncorporacao(const ServerConfig& config) {
    const std::string lista = config.setting("OrigensIncorporacao", "'self'");
    // Any of ';', ',', CR or LF could end or split the CSP directive, so a list containing one is
    // refused whole rather than cut.
    if (lista.find_first_of(";,\r\n") == std::string::npos) return lista;
    spdlog::error("OrigensIncorporacao recusada (';' ou ',' não cabem na lista); usando 'self'");
    return "'self'";
}

std::vector<std::string> proxiesConfiaveis(const ServerConfig& config) {
    std::vector<std::string> out;
    std::stringstream list(config.setting("ProxyConfiavel"));
    // Each comma-separated piece is trimmed and empty pieces are dropped. " a, ,b " yields {"a",
    // "b"}.
    for (std::string address; std::getline(list, address, ',');) {
        if (const std::string_view aparada = aparado(address); !aparada.empty()) out.emplace_back(aparada);
    }
    return out;
}

std::string nomeProcesso(const ServerConfig& config) {
    const std::string nome = config.setting("NomeProcesso");
    // An empty name passes `all_of` and comes back empty, meaning unset. Casting to `unsigned
    // char` keeps `isalnum` defined for bytes above 127.
    const bool valido = std::all_of(nome.begin(), nome.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
    if (valido) return nome;
    spdlog::error("NomeProcesso recusado (só letras, dígitos, '-', '_' e '.'): sem cookie de roteamento");
    return "";
}

std::string identificacaoProcesso(const ServerConfig& config) {
    if (std::string nome = nomeProcesso(config); !nome.empty()) return nome;
    // The zeroed buffer and the size minus one keep the name null-terminated even when truncated.
    // The result is, for example, "host1:8080".
    char maquina[256] = {};
    gethostname(maquina, sizeof maquina - 1);
    return std::string(maquina) + ":" + std::to_string(config.effectivePort());
}

WebFront::WebFront(httplib::Server& http, db::Database& database, const ServerConfig& config)
    : limits_(static_cast<size_t>(configuracaoPositiva(config, "TamanhoMaximoRequisicao", kTamanhoMaximoRequisicaoMb)) *
              web::RequestLimits::kMegabyte),
      application_(std::make_unique<web::WebApplication>(
          web::Services{database, config, sessionModule_},
          web::WebApplication::Settings{limitesSessao(config), config.filesFolder, proxiesConfiaveis(config),
                                        origensIncorporacao(config), nomeProcesso(config),
                                        static_cast<int>(std::min<long long>(
                                            configuracaoPositiva(config, "RequisicoesEsperandoSessao", web::WebApplication::kWaitingPerSession),
                                            ServerConfig::kMaxWorkerThreads))})),
      registry_(database, config.logFolder(),
                {[this](const std::string& sessaoId) { return application_->terminate(sessaoId); },
                 [this] {
                     std::vector<std::string> ids;
                     for (const auto& session : application_->sessions().live()) ids.push_back(session->values.SessaoID);
                     return ids;
                 }}),
      comandos_(database, config, registry_, sessionModule_.freio(), proxiesConfiaveis(config)),
      painel_(database, config, application_->sessions(), sessionModule_.freio(), proxiesConfiaveis(config), registry_,
              identificacaoProcesso(config)) {
    // Attached only after every member exists. The destructor detaches it again.
    sessionModule_.setRegistry(&registry_);
    comandos_.install(http);
    painel_.install(http);
    application_->install(http);
    // A dashboard's capture arrives as base64 text in the event's JSON.
    limits_.allow(R"(/s/[A-Za-z0-9_]+/enviaImagem)", std::max(limits_.limitFor("/"), dashboard::kTamanhoMaximoCaptura));
    limits_.allow(web::kUploadPath, std::max(limits_.limitFor("/"), web::kUploadBodyCap));
    // Routes that take larger bodies declare them (limits_.allow) before this.
    limits_.install(http, web::RequestMetrics::arrived);
    http.set_logger(web::RequestMetrics::answered);
}

WebFront::~WebFront() {
    // Shutdown runs while the registry is still attached, so the sessions it ends can still be
    // closed in the registry.
    application_->shutdown();
    sessionModule_.setRegistry(nullptr);
}

}  // namespace vbi
