#include "server/web_front.hpp"

#include <charconv>
#include <sstream>

namespace vbi {

std::chrono::milliseconds tempoSessao(const ServerConfig& config) {
    constexpr long long kPadraoMs = 2000000;
    const std::string text = config.setting("TempoSessao");
    long long ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    const bool valid = !text.empty() && ec == std::errc() && end == text.data() + text.size() && ms > 0;
    return std::chrono::milliseconds(valid ? ms : kPadraoMs);
}

std::vector<std::string> proxiesConfiaveis(const ServerConfig& config) {
    std::vector<std::string> out;
    std::stringstream list(config.setting("ProxyConfiavel"));
    for (std::string address; std::getline(list, address, ',');) {
        address.erase(0, address.find_first_not_of(" \t"));
        address.erase(address.find_last_not_of(" \t") + 1);
        if (!address.empty()) out.push_back(address);
    }
    return out;
}

WebFront::WebFront(httplib::Server& http, db::Database& database, const ServerConfig& config)
    : application_(std::make_unique<web::WebApplication>(
          web::Services{database, config, sessionModule_},
          web::WebApplication::Settings{tempoSessao(config), config.filesFolder, proxiesConfiaveis(config)})),
      registry_(database, config.logFolder(), [this](const std::string& sessaoId) { application_->terminate(sessaoId); }),
      comandos_(database, config, registry_),
      painel_(database, config, application_->sessions()) {
    sessionModule_.setRegistry(&registry_);
    comandos_.install(http);
    painel_.install(http);
    application_->install(http);
}

WebFront::~WebFront() {
    application_->shutdown();
    sessionModule_.setRegistry(nullptr);
}

}  // namespace vbi
