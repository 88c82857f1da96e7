#include "server/web_front.hpp"

#include <charconv>

namespace vbi {

std::chrono::milliseconds tempoSessao(const ServerConfig& config) {
    constexpr long long kPadraoMs = 2000000;
    const std::string text = config.setting("TempoSessao");
    long long ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    const bool valid = !text.empty() && ec == std::errc() && end == text.data() + text.size() && ms > 0;
    return std::chrono::milliseconds(valid ? ms : kPadraoMs);
}

WebFront::WebFront(httplib::Server& http, db::Database& database, const ServerConfig& config)
    : application_(std::make_unique<web::WebApplication>(web::Services{database, config, sessionModule_},
                                                         web::WebApplication::Settings{tempoSessao(config), config.filesFolder})) {
    application_->install(http);
}

WebFront::~WebFront() { application_->shutdown(); }

}  // namespace vbi
