/*
 * Loads the settings file into a ServerConfig. The ini parser calls back once per key, and only
 * keys of the one section are kept, upper-cased, in the values map. The typed fields are then read
 * from that map. A read, syntax or port failure becomes one error text, but the pool, thread and
 * listen settings are still applied from whatever was read.
 */
#include "base/config.hpp"

#include <algorithm>
#include <charconv>
#include <ini.h>

#include "base/text_case.hpp"

namespace vbi {
namespace {

constexpr const char* kSection = "CONFIGURACOES";

int onIniValue(void* user, const char* section, const char* name, const char* value) {
    // Section and key names go through maiusculas, so case is ignored; a repeated key keeps its
    // last value. Returning 1 tells the parser to go on.
    if (maiusculas(section) == kSection) (*static_cast<std::map<std::string, std::string>*>(user))[maiusculas(name)] = value;
    return 1;
}

std::optional<int> toInt(const std::string& text) {
    int out = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Empty text, a non-number or trailing characters all fail: for "8080x" from_chars stops
    // before the end, so the text is rejected.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return out;
}

int boundedInt(const std::map<std::string, std::string>& values, const std::string& key, int fallback, int max) {
    const auto it = values.find(key);
    if (it == values.end()) return fallback;
    const std::optional<int> n = toInt(it->second);
    // Zero, negative or unreadable values keep the fallback, and larger ones are capped: "900" for
    // THREADSHTTP gives kMaxWorkerThreads.
    return (n && *n > 0) ? std::min(*n, max) : fallback;
}

}  // namespace

std::string ServerConfig::setting(const std::string& key, const std::string& fallback) const {
    const auto it = values.find(maiusculas(key));
    // The key is upper-cased to match the stored keys; an empty value counts as absent.
    return (it == values.end() || it->second.empty()) ? fallback : it->second;
}

ConfigLoad carregaConfiguracao(const std::filesystem::path& configFile, const std::filesystem::path& filesFolder) {
    ConfigLoad load;
    ServerConfig& c = load.config;
    c.configFile = std::filesystem::absolute(configFile);
    c.dataFolder = c.configFile.parent_path();
    c.filesFolder = filesFolder;

    std::error_code ec;
    // A missing file returns with fileFound false and no error, so the paths are set but every
    // other field keeps its default.
    if (!std::filesystem::exists(configFile, ec)) return load;
    load.fileFound = true;

    // inih returns a negative number when the file cannot be read and, on a syntax error, the
    // number of the first bad line.
    const int parsed = ini_parse(configFile.c_str(), onIniValue, &c.values);
    std::string failure;
    if (parsed < 0) {
        failure = "Não foi possível ler o arquivo " + configFile.string();
    } else if (parsed > 0) {
        failure = "Erro de sintaxe na linha " + std::to_string(parsed) + " de " + configFile.string();
    } else if (const std::optional<int> port = toInt(c.setting("Porta")); !port || *port < 0 || *port > 65535) {
        failure = "'" + c.setting("Porta") + "' não é um número de porta válido";
    } else {
        c.port = *port;
        c.database = {c.setting("EnderecoServidor"), c.setting("Usuario"), c.setting("Senha")};
        c.senhaCriptografada = c.setting("Senha_Criptografada");
        // Analysts' statements connect to the same database, as their own login when one is given.
        if (const std::string usuario = c.setting("UsuarioConsultas"); !usuario.empty())
            c.analysts.login = db::ConnectionSettings{c.database.address, usuario, c.setting("SenhaConsultas")};
    }
    if (!failure.empty()) load.error = "Falha ao abrir Arquivo de Configuração! '" + failure + "'";

    // These run even after a failure, using whatever keys were parsed; the keys are written
    // upper-case because the map stores them that way.
    c.poolSize = boundedInt(c.values, "CONEXOESBANCO", c.poolSize, 500);
    c.analysts.size = boundedInt(c.values, "CONEXOESCONSULTAS", c.analysts.size, 500);
    c.workerThreads = boundedInt(c.values, "THREADSHTTP", c.workerThreads, ServerConfig::kMaxWorkerThreads);
    c.listenAddress = c.setting("EnderecoEscuta", c.listenAddress);
    return load;
}

}  // namespace vbi
