#include "common/standby_settings.hpp"

#include <sstream>

#include "common/positive_setting.hpp"
#include "database/standbys.hpp"

namespace vbi {
namespace {

std::string semEspacos(const std::string& texto) {
    const size_t inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t") - inicio + 1);
}

}  // namespace

std::vector<db::ConnectionSettings> standbysConfiguradas(const ServerConfig& config) {
    // A standby holds every table the primary holds: an analyst's statement
    // reaches it with no more rights than it has on the primary.
    const db::ConnectionSettings login = config.analysts.login.value_or(config.database);
    std::vector<db::ConnectionSettings> standbys;
    std::istringstream lista(config.setting("EnderecoServidorLeitura"));
    for (std::string endereco; std::getline(lista, endereco, ',');)
        if (endereco = semEspacos(endereco); !endereco.empty()) standbys.push_back({endereco, login.user, login.password});
    return standbys;
}

std::chrono::seconds atrasoMaximoLeitura(const ServerConfig& config) {
    return std::chrono::seconds(configuracaoPositiva(config, "AtrasoMaximoLeitura", db::Standbys::kAtrasoMaximoPadrao));
}

}  // namespace vbi
