#pragma once
// A logged-in session on a fresh company database in which the designer
// screens are opened and sent events, as the browser would.
#include <gtest/gtest.h>

#include "server/main_module.hpp"
#include "support/company.hpp"
#include "web/context.hpp"

namespace vbi::test {

class DesignerScreens : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Database& db() { return database_->db(); }
    // Opens the screen of a menu option's FORM in a tab.
    web::Screen& abre(const std::string& form);
    // Sends an event; the answer's commands are kept in `comandos`.
    void envia(web::Screen& tela, const std::string& evento, const nlohmann::json& campos = nlohmann::json::object(),
               const nlohmann::json& params = nlohmann::json::object());
    // Sends a file to an event that takes one, as the upload route does.
    void enviaArquivo(web::Screen& tela, const std::string& evento, const std::string& nome, const std::string& bytes,
                      const nlohmann::json& params = nlohmann::json::object());

    // Texts of the answer's boxes and growls: "sucesso: ...", "erro: ...",
    // "info: ...", "pergunta: ...", "growl sucesso: ...", "growl erro: ...".
    std::vector<std::string> mensagens() const;
    // The last state a catalogue screen sent (vbi.cadastro.atualiza).
    nlohmann::json estado() const;
    // DESCRICAO of the rows that state lists, sorted.
    std::vector<std::string> listadas() const;
    // The data of the last call a screen's script made to vbi.telas[..].funcao.
    nlohmann::json chamada(const std::string& funcao) const;

    long long categoria(const std::string& descricao);
    long long consulta(const std::string& descricao, long long categoria, const std::string& sql);

    std::unique_ptr<TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    web::Commands comandos;

private:
    void entrega(web::Screen& tela, const web::Event& e);
};

}  // namespace vbi::test
