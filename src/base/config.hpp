#pragma once
// CONFIG.INI, section "CONFIGURACOES": the five keys of the installation and
// the server's own tuning keys. Read once at start-up, read-only afterwards.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/database_settings.hpp"

namespace vbi {

struct ServerConfig {
    static constexpr int kDefaultPort = 8080;        // when "Porta" is 0 or unset
    static constexpr int kMaxWorkerThreads = 600;
    static constexpr int kDefaultWorkerThreads = 64;

    std::filesystem::path configFile;   // the CONFIG.INI in use
    std::filesystem::path dataFolder;   // beside CONFIG.INI: holds "Log" and "temp"
    std::filesystem::path filesFolder;  // beside the executable: the static browser files

    int port = 0;                                // "Porta"
    db::ConnectionSettings database;             // "EnderecoServidor", "Usuario", "Senha"
    std::string senhaCriptografada;              // "Senha_Criptografada": "S" means enciphered
    int poolSize = 20;                           // "ConexoesBanco"
    db::AnalystPoolSettings analysts;            // "UsuarioConsultas", "SenhaConsultas", "ConexoesConsultas"
    int workerThreads = kDefaultWorkerThreads;   // "ThreadsHTTP", at most 600
    std::string listenAddress = "0.0.0.0";       // "EnderecoEscuta"

    // Every key of the section, upper-cased, for the settings of other subsystems.
    std::map<std::string, std::string> values;

    int effectivePort() const { return port == 0 ? kDefaultPort : port; }
    std::filesystem::path logFolder() const { return dataFolder / "Log"; }
    std::filesystem::path tempFolder() const { return dataFolder / "temp"; }
    // A key of the section, or the fallback when absent or empty.
    std::string setting(const std::string& key, const std::string& fallback = "") const;
};

struct ConfigLoad {
    ServerConfig config;
    bool fileFound = false;
    std::optional<std::string> error;  // "Falha ao abrir Arquivo de Configuração! '...'"
};

// Reads the file. A missing file leaves everything unset; an unreadable file or
// a "Porta" that is not an integer gives the error text and leaves port and
// database settings unset.
ConfigLoad carregaConfiguracao(const std::filesystem::path& configFile, const std::filesystem::path& filesFolder);

}  // namespace vbi
