// The export screen driven as the browser would: its list and filters, the
// ticks checked against the list, one file or one archive per click, the
// message for a dashboard with nothing to export, and no file left behind by
// an export that could not be written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include "designers/designer_fixture.hpp"
#include "transfer_fixture.hpp"
#include "web/errors.hpp"
#include "web/session.hpp"

namespace vbi::test {
namespace {

class Exportacao : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        semeiaPaineis(*database_);
        db().execute("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (62, 'Compras', 4)");
        db().execute("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO) VALUES (73, 62, 30, 0)");
        pasta_ = std::filesystem::temp_directory_path() / ("vbi-exportacao-" + std::to_string(::getpid()));
        config_.dataFolder = pasta_;
    }
    void TearDown() override {
        std::filesystem::remove_all(pasta_);
        DesignerScreens::TearDown();
    }
    // The one download offered, as (name, content type, bytes); empty name when none.
    std::tuple<std::string, std::string, std::string> baixado() {
        if (session_->downloads.size() != 1) return {};
        const auto d = session_->downloads.begin()->second;
        session_->downloads.clear();
        std::ifstream in(d.file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return {d.fileName, d.contentType, s.str()};
    }
    std::filesystem::path pasta_;
};

// Whether what the server sent holds the row of that dashboard ID.
bool temLinha(const std::string& enviado, const std::string& id) {
    return enviado.find("\\\"id\\\":\\\"" + id + "\\\"") != std::string::npos;
}

TEST_F(Exportacao, TheListFollowsItsFiltersAndOnlyRowsItShowedCanBeTicked) {
    auto& tela = abre("fmExportacao");
    const std::string html = comandos.list().dump();
    for (const char* id : {"60", "61", "62"}) EXPECT_TRUE(temLinha(html, id)) << id;

    envia(tela, "filtra", {}, {{"DESCRICAO", "vendas"}, {"CATEGORIA", ""}});
    const std::string filtrado = comandos.list().dump();
    EXPECT_TRUE(temLinha(filtrado, "60"));
    EXPECT_FALSE(temLinha(filtrado, "62"));

    // 999 was never on the list, and an ID must be a number.
    for (const char* ids : {"60,999", "60;DROP", ""})
        EXPECT_THROW(envia(tela, "exporta", {}, {{"ids", ids}, {"exportaId", "0"}}), web::UserError) << ids;
    EXPECT_TRUE(session_->downloads.empty());
}

TEST_F(Exportacao, OneTickGivesItsFileSeveralGiveOneArchiveAndEmptyOnesAreNamed) {
    auto& tela = abre("fmExportacao");
    envia(tela, "exporta", {}, {{"ids", "60"}, {"exportaId", "1"}});
    const auto [nome, tipo, texto] = baixado();
    EXPECT_EQ(nome, "Vendas Mês.txt");
    EXPECT_EQ(texto.rfind("{\"ID\":\"60\",", 0), 0u);
    EXPECT_NE(texto.find("\"IDEXPORTA\":\"60\""), std::string::npos);

    envia(tela, "exporta", {}, {{"ids", "62,61,60"}, {"exportaId", "0"}});
    EXPECT_EQ(mensagens(), std::vector<std::string>{"info: Dashboard sem indicadores, não exportada (ID 61)."});
    const auto [nomeZip, tipoZip, zip] = baixado();
    EXPECT_EQ(nomeZip, "Dashboards.zip");
    EXPECT_EQ(tipoZip, "application/zip");
    // Stored entries: each file's text is in the archive as it is, in the order of the ticks.
    const auto compras = zip.find("{\"ID\":\"62\""), vendas = zip.find("{\"ID\":\"60\"");
    ASSERT_NE(compras, std::string::npos);
    ASSERT_NE(vendas, std::string::npos);
    EXPECT_LT(compras, vendas);

    envia(tela, "exporta", {}, {{"ids", "61"}, {"exportaId", "0"}});
    EXPECT_EQ(mensagens(), std::vector<std::string>{"info: Dashboard sem indicadores, não exportada (ID 61)."});
    EXPECT_TRUE(session_->downloads.empty());
}

TEST_F(Exportacao, AnExportThatCannotBeWrittenLeavesNoFileBehind) {
    web::Screen& tela = abre("fmExportacao");
    // Files of this process may hold a few bytes only, so the write fails halfway.
    rlimit antes{};
    ::getrlimit(RLIMIT_FSIZE, &antes);
    rlimit pouco = antes;
    pouco.rlim_cur = 64;
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &pouco);
    envia(tela, "exporta", {}, {{"ids", "60"}, {"exportaId", "0"}});
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    EXPECT_EQ(mensagens(), std::vector<std::string>{"erro: Falha na exportação do painel: Vendas/Mês !"});
    EXPECT_TRUE(session_->downloads.empty());
    for (const auto& arquivo : std::filesystem::directory_iterator(config_.tempFolder())) ADD_FAILURE() << "left behind: " << arquivo.path();
}

TEST_F(Exportacao, AnUploadedFileIsImportedAsACopyAndTheListShowsIt) {
    auto& tela = abre("fmExportacao");
    envia(tela, "exporta", {}, {{"ids", "60"}, {"exportaId", "0"}});
    const std::string texto = std::get<2>(baixado());
    enviaArquivo(tela, "importa", "Vendas Mês.txt", texto, {{"trocaNome", "Cópia"}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].rfind("sucesso: Dashboard importada: Cópia (ID ", 0), 0u) << mensagens()[0];
    EXPECT_NE(comandos.list().dump().find("Cópia"), std::string::npos);  // the list came back with it

    EXPECT_THROW(envia(tela, "importa", {}, {{"trocaNome", ""}}), web::UserError);  // no file
    EXPECT_THROW(enviaArquivo(tela, "importa", "x.txt", std::string(8 * 1024 * 1024 + 1, ' ')), web::UserError);
    enviaArquivo(tela, "importa", "x.txt", texto.substr(0, 100));
    EXPECT_EQ(mensagens(), std::vector<std::string>{"erro: Erro na abertura do arquivo !"});
}

}  // namespace
}  // namespace vbi::test
