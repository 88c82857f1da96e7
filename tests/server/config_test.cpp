// CONFIG.INI as the server reads it.
#include <gtest/gtest.h>

#include <fstream>

#include "base/config.hpp"

namespace vbi {
namespace {

// One table row: the text written to CONFIG.INI, whether an error is expected, and the port and
// database address the load must yield.
struct ConfigCase {
    const char* title;
    const char* contents;  // nullptr: no file at all
    bool error;
    int port;
    const char* address;
};

// Every case rewrites the same CONFIG.INI. A missing file is not an error (fileFound is false and
// no error is set). Each malformed file sets error while port stays 0 and address stays empty. For
// example, "Porta=70000" gives an error, port 0 and effectivePort 8080.
TEST(Configuracao, ReadsTheFiveKeysOrReportsTheFailure) {
    const std::vector<ConfigCase> cases = {
        {"missing file", nullptr, false, 0, ""},
        {"complete", "[CONFIGURACOES]\nPorta=8090\nEnderecoServidor=db:5433/bi\nUsuario=u\nSenha=p\nSenha_Criptografada=S\n",
         false, 8090, "db:5433/bi"},
        {"keys in any case", "[configuracoes]\nporta=0\nenderecoservidor=/run/pg/bi\n", false, 0, "/run/pg/bi"},
        {"no section", "[OUTRA]\nPorta=8090\n", true, 0, ""},
        {"empty port", "[CONFIGURACOES]\nPorta=\nEnderecoServidor=db/bi\n", true, 0, ""},
        {"port not an integer", "[CONFIGURACOES]\nPorta=80a\nEnderecoServidor=db/bi\n", true, 0, ""},
        {"port out of range", "[CONFIGURACOES]\nPorta=70000\nEnderecoServidor=db/bi\n", true, 0, ""},
        {"not an ini file", "Porta 8090\n", true, 0, ""},
    };
    // The folder name carries the process id, so parallel test runs use separate files.
    const auto folder = std::filesystem::temp_directory_path() / ("vbi-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const ConfigCase& c : cases) {
        const auto file = folder / "CONFIG.INI";
        // The previous case's file is removed first, so the nullptr case really finds no file.
        std::filesystem::remove(file);
        if (c.contents) std::ofstream(file) << c.contents;
        const ConfigLoad load = carregaConfiguracao(file, folder / "files");
        EXPECT_EQ(load.fileFound, c.contents != nullptr) << c.title;
        EXPECT_EQ(load.error.has_value(), c.error) << c.title;
        if (load.error) {
            // rfind with position 0 checks for a prefix: the message must begin with this text.
            EXPECT_EQ(load.error->rfind("Falha ao abrir Arquivo de Configuração! '", 0), 0u) << *load.error;
        }
        EXPECT_EQ(load.config.port, c.port) << c.title;
        EXPECT_EQ(load.config.database.address, c.address) << c.title;
        // A port of 0 means the default 8080; for example, "keys in any case" sets porta=0 and
        // gets 8080.
        EXPECT_EQ(load.config.effectivePort(), c.port ? c.port : 8080) << c.title;
        // The log folder must be "Log" beside the configuration file, not under the second
        // argument folder/"files".
        EXPECT_EQ(load.config.logFolder(), folder / "Log") << c.title;
    }
    std::filesystem::remove_all(folder);
}

// The lowercase "s" is kept as written. ThreadsHTTP=5000 is capped at kMaxWorkerThreads. Lookups
// ignore case, so "chavepush" finds ChavePush, and an absent key returns the given default.
TEST(Configuracao, KeepsTheCipherFlagAsWrittenAndBoundsTheWorkerPool) {
    const auto file = std::filesystem::temp_directory_path() / ("vbi-config2-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file) << "[CONFIGURACOES]\nPorta=1\nSenha_Criptografada=s\nThreadsHTTP=5000\nChavePush=abc\n";
    const ConfigLoad load = carregaConfiguracao(file, "files");
    EXPECT_EQ(load.config.senhaCriptografada, "s");  // only "S" means enciphered; the caller compares exactly
    EXPECT_EQ(load.config.workerThreads, ServerConfig::kMaxWorkerThreads);
    EXPECT_EQ(load.config.setting("chavepush"), "abc");
    EXPECT_EQ(load.config.setting("Ausente", "padrão"), "padrão");
    std::filesystem::remove(file);
}

// Without UsuarioConsultas there is no separate login and the pool size stays 10, even when
// ConexoesConsultas=0 is written. With a user name, the login takes the password and
// EnderecoServidor, and its own size.
TEST(Configuracao, TheAnalystsLoginSharesTheAddressAndIsAbsentUntilNamed) {
    struct Caso {
        const char* titulo;
        const char* chaves;
        const char* login;  // empty: the server's own
        int conexoes;
    };
    const std::vector<Caso> casos = {
        {"an existing installation", "", "", 10},
        {"a login of its own", "UsuarioConsultas=bi_consultas\nSenhaConsultas=s3\nConexoesConsultas=4\n", "bi_consultas", 4},
        {"a password alone names nobody", "SenhaConsultas=s3\nConexoesConsultas=0\n", "", 10},
    };
    const auto file = std::filesystem::temp_directory_path() / ("vbi-config3-" + std::to_string(::getpid()) + ".ini");
    for (const Caso& c : casos) {
        // The ofstream truncates the file each round: the base keys are written first and the
        // case's own keys after them.
        std::ofstream(file) << "[CONFIGURACOES]\nPorta=1\nEnderecoServidor=db:5433/bi\nUsuario=bi\nSenha=s1\n" << c.chaves;
        const db::AnalystPoolSettings analistas = carregaConfiguracao(file, "files").config.analysts;
        EXPECT_EQ(analistas.size, c.conexoes) << c.titulo;
        // *c.login != 0 means the expected login is not an empty string.
        ASSERT_EQ(analistas.login.has_value(), *c.login != 0) << c.titulo;
        if (!analistas.login) continue;
        EXPECT_EQ(analistas.login->user, c.login) << c.titulo;
        EXPECT_EQ(analistas.login->password, "s3") << c.titulo;
        EXPECT_EQ(analistas.login->address, "db:5433/bi") << c.titulo;
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace vbi
