// Sharing a dashboard: the e-mail body reduced to the editor's formatting, the
// recipients found, the PDF page read back with poppler's tools, the capture
// refused before anything decodes a picture too large, and the bounds on
// recipients and sends.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <atomic>
#include <thread>
#include <unistd.h>

#include "base/base64.hpp"
#include "dashboard/dashboard_view.hpp"
#include "dashboard/share_mail.hpp"
#include "dashboard/share_pdf.hpp"
#include "dashboard/share_rate.hpp"
#include "dashboard_view_fixture.hpp"
#include "notifications/smtp_fixture.hpp"
#include "server/main_module.hpp"
#include "support/company.hpp"
#include "support/pictures.hpp"

namespace vbi {
namespace {

// Reads the whole file in binary mode, so the picture bytes reach the code under test unchanged.
std::string leArquivo(const std::filesystem::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command and returns everything it wrote to standard output, appending 4096-byte
// reads until fread returns zero; if popen fails, the result is empty, which SetUp takes to mean
// the tool is absent.
std::string saidaDe(const std::string& comando) {
    std::string saida;
    FILE* pipe = ::popen(comando.c_str(), "r");
    if (!pipe) return saida;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) saida.append(buffer.data(), n);
    ::pclose(pipe);
    return saida;
}

// VBI_SOURCE_DIR comes from the build, so the pictures are read from the source tree whatever the
// working directory is.
const std::filesystem::path kFixtures = std::filesystem::path(VBI_SOURCE_DIR) / "tests/dashboard/fixtures";

// Each case pairs an input with the exact output of limpaCorpoHtml: tags and attributes the editor
// makes survive, others are dropped together with the contents of script and style, and bare
// markup characters in the text are escaped while entities are kept.
TEST(ShareBody, KeepsOnlyTheEditorsFormatting) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"<p>Bom dia, <strong>equipe</strong>!</p>", "<p>Bom dia, <strong>equipe</strong>!</p>"},
        {"<p class=\"ql-align-center\">centro</p>", "<p class=\"ql-align-center\">centro</p>"},
        {"<ol><li data-list=\"bullet\">um</li></ol>", "<ol><li data-list=\"bullet\">um</li></ol>"},
        {"<p>a<br/>b</p>", "<p>a<br>b</p>"},
        {"<a href=\"https://bi.example.com/?a=1&amp;b=2\" target=\"_blank\">x</a>", "<a href=\"https://bi.example.com/?a=1&amp;b=2\">x</a>"},
        // What the editor never makes goes; its text stays, a script's does not.
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
        {"<p onclick=\"roubar()\" style=\"color:red\">t</p>", "<p>t</p>"},
        {"<p class=\"ql-align-center evil\">t</p>", "<p>t</p>"},
        {"<img src=x onerror=alert(1)>foto", "foto"},
        {"<div><iframe src=\"https://mal.example\"></iframe>texto</div>", "texto"},
        {"antes<script>alert('<p>')</script>depois", "antesdepois"},
        {"<STYLE>p{}</STYLE><P>ok</P>", "<p>ok</p>"},
        {"<!-- <script>x</script> -->fim", "fim"},
        {"<p title='a>b'>t</p>", "<p>t</p>"},
        // Bare markup characters of the text are escaped; entities stay.
        {"1 < 2 & 3 > 2 &nbsp;&#233;&#xE9;", "1 &lt; 2 &amp; 3 &gt; 2 &nbsp;&#233;&#xE9;"},
        {"<p>sem fim", "<p>sem fim"},
        {"a <b", "a &lt;b"},
    };
    // The input is streamed on failure, so the failing case is named in the report.
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(dashboard::limpaCorpoHtml(entrada), esperado) << entrada;
}

// textoBuscavel decides whether a typed text starts a recipient search; the trimmed text must have
// more than three characters, counted as characters and not bytes: "joão" has four and searches,
// "jõa" has three and does not, though both take more than three bytes in UTF-8.
TEST(ShareBody, SearchesOnlyTextsLongerThanThreeCharacters) {
    for (const auto& [texto, busca] : std::vector<std::pair<std::string, bool>>{
             {"ana", false}, {"  ana  ", false}, {"ana.", true}, {"anap", true}, {"joão", true}, {"jõa", false}})
        EXPECT_EQ(dashboard::textoBuscavel(texto), busca) << texto;
}

// The expected strings are the code page's bytes; a character outside the page, a sequence cut
// inside a character and a byte that is not UTF-8 each become one question mark, so "日本" gives
// two.
TEST(SharePdf, TextGoesToTheWindowsCodePageTheFontsUse) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Produção", "Produ\xE7\xE3o"},
        {"Inteligência em agronegócio", "Intelig\xEAncia em agroneg\xF3" "cio"},
        {"R$ 10 – 20 €", "R$ 10 \x96 20 \x80"},
        {"“aspas”", "\x93" "aspas\x94"},
        {"日本", "??"},
        {"a\xC3", "a?"},      // cut inside a character
        {"\xFF" "b", "?b"},   // not UTF-8
    };
    for (const auto& [utf8, esperado] : casos) EXPECT_EQ(dashboard::paraWindows1252(utf8), esperado) << utf8;
}

// The kind is judged from the content alone; an unknown signature and empty input both give
// nullopt instead of throwing.
TEST(SharePdf, TellsThePictureKindByItsBytes) {
    EXPECT_EQ(dashboard::tipoImagem(leArquivo(kFixtures / "captura.jpg")), dashboard::TipoImagem::Jpeg);
    EXPECT_EQ(dashboard::tipoImagem(leArquivo(kFixtures / "captura.png")), dashboard::TipoImagem::Png);
    EXPECT_EQ(dashboard::tipoImagem("GIF89a..."), std::nullopt);
    EXPECT_EQ(dashboard::tipoImagem(""), std::nullopt);
}

// Fixture for tests that inspect a written PDF with poppler's pdfinfo, pdftotext and pdfimages;
// each process works in its own temporary folder named by its PID, removed again in TearDown.
class SharePdfFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips instead of failing when pdftotext is not on the PATH, since command -v prints
        // nothing then.
        if (saidaDe("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils is not installed (scripts/setup)";
        pasta_ = std::filesystem::temp_directory_path() / ("vbi-share-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_);
    }
    void TearDown() override { std::filesystem::remove_all(pasta_); }
    std::filesystem::path pasta_;
};

TEST_F(SharePdfFile, OneA4LandscapePageWithHeaderTitleFiltersPictureAndFooterFromJpegOrPng) {
    for (const char* imagem : {"captura.jpg", "captura.png"}) {
        const std::filesystem::path pdf = pasta_ / (std::string(imagem) + ".pdf");
        // The arguments are title, filter line, picture bytes and timestamp in that order; each of
        // the texts, and the fixed header and footer, is then searched for in pdftotext's output.
        dashboard::gravaPdfCompartilhado({"Produção da safra – Região Sul", "Filtro(s) ativos: Região: Sul | Cliente: Fazenda São João",
                                          leArquivo(kFixtures / imagem), "14/12/2026 08:15:30"},
                                         pdf);
        const std::string info = saidaDe("pdfinfo '" + pdf.string() + "'");
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
        // 841.89 x 595.276 points is A4 with its width larger than its height, that is, landscape.
        EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +841.89 x 595.276 pts \\(A4\\)"))) << info;
        const std::string texto = saidaDe("pdftotext -layout '" + pdf.string() + "' -");
        for (const char* esperado : {"VeltrimaxBI", "14/12/2026 08:15:30", "Produção da safra – Região Sul",
                                     "Filtro(s) ativos: Região: Sul | Cliente: Fazenda São João",
                                     "Desenvolvido por Veltrimax - Inteligência em agronegócio."})
            EXPECT_NE(texto.find(esperado), std::string::npos) << imagem << ": " << esperado << "\n" << texto;
        // The picture is on the page, at its box's width.
        const std::string imagens = saidaDe("pdfimages -list '" + pdf.string() + "'");
        // For the JPEG the listing must show the type "jpeg"; for the PNG only the generic "image"
        // is looked for.
        EXPECT_NE(imagens.find(std::string(imagem).ends_with(".jpg") ? "jpeg" : "image"), std::string::npos) << imagens;
    }
}

TEST_F(SharePdfFile, APictureThatIsNeitherJpegNorPngIsRefusedWithoutAFile) {
    const std::filesystem::path pdf = pasta_ / "recusado.pdf";
    // A real JPEG cut to its first 40 bytes; for this one only the throw is checked, not whether a
    // file was left behind.
    std::string jpegQuebrado = leArquivo(kFixtures / "captura.jpg").substr(0, 40);
    // A GIF signature and an empty string are both unknown kinds: each call throws and leaves no
    // PDF at the path.
    for (const std::string& imagem : {std::string("GIF89a....."), std::string()}) {
        EXPECT_THROW(dashboard::gravaPdfCompartilhado({"t", "f", imagem, "x"}, pdf), std::runtime_error);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    EXPECT_THROW(dashboard::gravaPdfCompartilhado({"t", "f", jpegQuebrado, "x"}, pdf), std::runtime_error);
}

TEST_F(SharePdfFile, ADamagedPngIsRefusedWithoutAFileAndTheProcessGoesOn) {
    // Given to libharu, each of these made libpng abort the whole process.
    const std::filesystem::path pdf = pasta_ / "recusado.pdf";
    const std::string png = leArquivo(kFixtures / "captura.png");
    std::string trocado = png;
    // XOR with 0x55 changes the middle byte, so the file keeps its size and signature but one data
    // byte differs.
    trocado[png.size() / 2] = static_cast<char>(trocado[png.size() / 2] ^ 0x55);
    const std::vector<std::pair<const char*, std::string>> casos = {
        {"header only, its checksum wrong", test::pngDeclarando(40, 20)},
        {"a byte of its data changed", trocado},
        {"cut in half", png.substr(0, png.size() / 2)},
    };
    for (const auto& [caso, imagem] : casos) {
        try {
            dashboard::gravaPdfCompartilhado({"t", "f", imagem, "x"}, pdf);
            ADD_FAILURE() << caso << ": no error";
        } catch (const std::runtime_error& e) {
            // Each refusal must start with this prefix, checked by rfind at position 0; only the
            // tail may carry the decoder's own text.
            EXPECT_EQ(std::string(e.what()).rfind("a imagem capturada não pôde ser lida: ", 0), 0u) << caso << ": " << e.what();
        }
        // Checked after the catch, so a partial file left behind by a throw also fails the case.
        EXPECT_FALSE(std::filesystem::exists(pdf)) << caso;
    }
}

TEST(ShareRecipients, FoundIgnoringCaseAmongUsersWhoCanLogInWithTheTextBound) {
    test::TestDatabase database("compartilha_destinatarios");
    test::preparaUsuariosDemo(database);
    // Each case is a typed text and the exact ordered list of e-mails buscaDestinatarios must
    // return; "%" and "a_a" find nothing, so wildcards are matched as plain characters, and the
    // quoted OR text returns no one instead of everyone.
    const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
        {"ana.", {"ana.ferreira@cerradoverde.example.com", "mariana.ribeiro@cerradoverde.example.com"}},
        {"ANA.F", {"ana.ferreira@cerradoverde.example.com"}},
        {"CERRADOVERDE", {"ana.ferreira@cerradoverde.example.com", "carlos.martins@cerradoverde.example.com",
                          "mariana.ribeiro@cerradoverde.example.com", "rodrigo.souza@cerradoverde.example.com"}},
        {"joao.lima", {}},       // blocked
        {"patricia", {}},        // no access level: cannot log in
        {"%", {}},               // a wildcard typed is a character searched for
        {"a_a", {}},
        {"' OR '1'='1", {}},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(dashboard::buscaDestinatarios(database.db(), texto), esperado) << texto;
}

TEST(ShareMail, OneCopyPerRecipientWithThePdfAndTheLinkAndAFailureIsRaised) {
    test::TestDatabase database("compartilha_envio");
    test::preparaUsuariosDemo(database);
    const test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer smtp({.implicitTls = true, .user = "bi", .password = "senha-smtp-44"}, &certificate);
    for (const auto& [chave, valor] : {std::pair<std::string, std::string>{"EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com"},
                                       {"SMTP_NOTIFICACAO_EMAIL", smtp.host()},
                                       {"PORT_NOTIFICACAO_EMAIL", std::to_string(smtp.port())},
                                       {"USER_NOTIFICACAO_EMAIL", "bi"},
                                       {"SENHA_NOTIFICACAO_EMAIL", "senha-smtp-44"}})
        database.exec("UPDATE PARAMETROS_BI SET VALOR = '" + valor + "' WHERE DESCRICAO = '" + chave + "'");
    const notifications::SegurancaEmail seguranca{certificate.cert.string(), true};
    const std::vector<std::string> destinatarios = {"ana@example.com", "rodrigo@example.com", "carlos@example.com"};
    const dashboard::EnvioCompartilhado envio{"Produção da semana", "<p>Bom dia</p>", "http://bi.example.com/?iddashboard=7",
                                              destinatarios, leArquivo(kFixtures / "captura.png")};
    dashboard::enviaCompartilhado(database.db(), seguranca, envio);
    // The messages are compared in the order of the recipient list, one address per message, so
    // each recipient gets a separate copy.
    const std::vector<nlohmann::json> mensagens = smtp.messages(3);
    ASSERT_EQ(mensagens.size(), 3u);
    for (size_t i = 0; i < mensagens.size(); ++i) {
        EXPECT_EQ(mensagens[i]["rcpt_tos"], nlohmann::json::array({destinatarios[i]}));
        EXPECT_EQ(mensagens[i]["subject"], "Produção da semana");
        EXPECT_NE(mensagens[i]["from"].get<std::string>().find("VeltrimaxBI"), std::string::npos);
        // The link is appended after the cleaned body as a paragraph of its own.
        EXPECT_EQ(mensagens[i]["html"], "<p>Bom dia</p><p><a href=\"http://bi.example.com/?iddashboard=7\">Abrir o dashboard no VeltrimaxBI</a></p>");
        EXPECT_EQ(mensagens[i]["attachments"], nlohmann::json::parse(R"([["Dashboard.pdf", "application/pdf", 8725]])"));
    }

    // The server refuses the login: the error says so and nothing more is sent.
    database.exec("UPDATE PARAMETROS_BI SET VALOR = 'errada' WHERE DESCRICAO = 'SENHA_NOTIFICACAO_EMAIL'");
    try {
        dashboard::enviaCompartilhado(database.db(), seguranca, envio);
        ADD_FAILURE() << "sent with a wrong password";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro na rotina de email:", 0), 0u) << e.what();
    }
    // Asking for a fourth message still yields three, so the refused login sent nothing more.
    EXPECT_EQ(smtp.messages(4, 1).size(), 3u);
}

// The sharing panel of the dashboard "Vendas", driven as the page drives it.
class SharePanel : public ::testing::Test {
protected:
    // Builds the dashboards, gives every user an e-mail made from the lowercased nickname, and
    // opens "Vendas" as Ana; tela_ keeps the screen opened here, and every later event is handled
    // by it.
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("compartilha_painel");
        test::preparaDashboards(*database_);
        database_->exec("UPDATE USUARIOS SET EMAIL = LOWER(APELIDO) || '@cerradoverde.example.com'");
        config_.dataFolder = std::filesystem::temp_directory_path() / ("vbi-compartilha-" + std::to_string(::getpid()));
        session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        session_->values.UsuarioLogado = test::kAna;
        session_->values.IDDashboardMenuSel = test::kDashVendas;
        session_->values.DescDashboardSel = "Vendas";
        auto c = ctx();
        tela_ = &c.openTab("fmDashboard", "Vendas", 700);
    }
    void TearDown() override { std::filesystem::remove_all(config_.dataFolder); }

    // Clears the recorded commands before building a fresh Context, so each event's growls and
    // alerts are read on their own.
    web::Context ctx() {
        comandos_ = web::Commands();
        return web::Context(*session_, {database_->db(), config_, module_}, comandos_);
    }
    // The growls and alerts the event showed.
    std::vector<std::string> envia(const std::string& evento, const nlohmann::json& params) {
        auto c = ctx();
        web::Event e;
        e.name = evento;
        e.params = params;
        tela_->handle(c, e);
        std::vector<std::string> mensagens;
        for (const nlohmann::json& cmd : comandos_.list())
            if (cmd["cmd"] == "alert" || cmd["cmd"] == "growl") mensagens.push_back(cmd["text"].get<std::string>());
        return mensagens;
    }
    long long conta(const std::string& sql) { return database_->db().open(sql).front()[0].asInt(); }
    // Counts the entries of the configured temp folder, each taken as one written PDF; a missing
    // folder counts as zero.
    size_t pdfsGravados() const {
        const std::filesystem::path temp = config_.tempFolder();
        return std::filesystem::exists(temp) ? static_cast<size_t>(std::distance(std::filesystem::directory_iterator(temp), {})) : 0;
    }

    std::unique_ptr<test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    web::Commands comandos_;
    web::Screen* tela_ = nullptr;
};

TEST_F(SharePanel, ACaptureDeclaringAHugePictureIsRefusedBeforeAnythingDecodesIt) {
    // A small PNG whose header declares 20,000 x 20,000 pixels: a decoder would allocate 1.2 GB.
    EXPECT_EQ(envia("compartilharPede", {{"modo", "pdf"}}), std::vector<std::string>{});
    // The file itself stays small; only its declared size counts: 20,000 x 20,000 = 400,000,000
    // pixels, ten times the 40,000,000 limit named in the message.
    const std::string enorme = "data:image/png;base64," + base64(test::pngDeclarando(20000, 20000, std::string(1024, '\0')));
    EXPECT_EQ(envia("enviaImagem", {{"pedido", "1"}, {"base64Data", enorme}}),
              std::vector<std::string>{"Erro ao capturar o dashboard: A imagem tem 20.000 x 20.000 pixels e passa do limite de 40.000.000 pixels."});
    // A refused capture leaves no trace: no DASHCOMPARTILHA row, no file in the temp folder and no
    // download in the session.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DASHCOMPARTILHA"), 0) << "the capture was not kept";
    EXPECT_EQ(pdfsGravados(), 0u) << "no PDF was made";
    EXPECT_TRUE(session_->downloads.empty());

    // A capture within the limit becomes the PDF download.
    envia("compartilharPede", {{"modo", "pdf"}});
    EXPECT_EQ(envia("enviaImagem", {{"pedido", "2"}, {"base64Data", "data:image/png;base64," + base64(leArquivo(kFixtures / "captura.png"))}}),
              std::vector<std::string>{});
    EXPECT_EQ(pdfsGravados(), 1u);
    EXPECT_EQ(session_->downloads.size(), 1u);
}

// The limits are read from the config values as text; with one recipient per send, a second
// distinct address is refused, while choosing an address already chosen again shows nothing.
TEST_F(SharePanel, RecipientsOfASendAndSendsOfAnHourAreBoundedWithAMessage) {
    config_.values["DESTINATARIOSPORENVIO"] = "1";
    config_.values["ENVIOSPORHORA"] = "2";
    envia("buscaDestinatario", {{"texto", "cerradoverde"}});
    EXPECT_EQ(envia("escolheDestinatario", {{"email", "ana@cerradoverde.example.com"}}), std::vector<std::string>{});
    EXPECT_EQ(envia("escolheDestinatario", {{"email", "rui@cerradoverde.example.com"}}),
              std::vector<std::string>{"Cada envio pode ter no máximo 1 destinatário(s)."});
    EXPECT_EQ(envia("escolheDestinatario", {{"email", "ana@cerradoverde.example.com"}}), std::vector<std::string>{}) << "chosen already";

    // Two e-mail requests fill the hourly limit of 2, the third gets the message, and a PDF
    // request is not counted; the table then holds exactly two rows for user 77.
    const std::string limite = "Limite de envios atingido: no máximo 2 envio(s) de dashboard por hora. Tente novamente mais tarde.";
    EXPECT_EQ(envia("compartilharPede", {{"modo", "email"}}), std::vector<std::string>{});
    EXPECT_EQ(envia("compartilharPede", {{"modo", "email"}}), std::vector<std::string>{});
    EXPECT_EQ(envia("compartilharPede", {{"modo", "email"}}), std::vector<std::string>{limite});
    EXPECT_EQ(envia("compartilharPede", {{"modo", "pdf"}}), std::vector<std::string>{}) << "a download mails nothing";
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COMPARTILHA_ENVIO WHERE SEQ_PLA_USUARIO = '77'"), 2);

    // Another user's sends are counted apart; sends older than an hour no longer count.
    EXPECT_EQ(dashboard::registraEnvio(database_->db(), "88", dashboard::leLimitesCompartilhamento(config_)), std::nullopt);
    // Moving 77's sends back 61 minutes puts them outside the hour; the next request is accepted,
    // and the count of 1 shows that the old rows are deleted, not merely skipped.
    database_->exec("UPDATE COMPARTILHA_ENVIO SET DATA_ENVIO = SYSDATE - INTERVAL '61' MINUTE WHERE SEQ_PLA_USUARIO = '77'");
    EXPECT_EQ(envia("compartilharPede", {{"modo", "email"}}), std::vector<std::string>{});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COMPARTILHA_ENVIO WHERE SEQ_PLA_USUARIO = '77'"), 1) << "the old sends are gone";
}

// Twelve threads, each with a one-connection pool, register a send for Ana at the same moment with
// a limit of five; exactly five accepted and five rows show that the counting and the insert are
// serialized across connections.
TEST_F(SharePanel, SendsOfOneUserAtTheSameMomentFromSeveralProcessesAreCountedOneAfterTheOther) {
    // Each thread has a pool of its own, as each server process has.
    const dashboard::LimitesCompartilhamento limites{.enviosPorHora = 5};
    std::atomic<int> aceitos = 0;
    std::vector<std::thread> processos;
    for (int i = 0; i < 12; ++i)
        processos.emplace_back([&] {
            db::Database pool(database_->db().settings(), 1);
            if (!dashboard::registraEnvio(pool, test::kAna, limites)) ++aceitos;
        });
    for (std::thread& t : processos) t.join();
    EXPECT_EQ(aceitos.load(), 5);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COMPARTILHA_ENVIO"), 5);
    // With no configured values, the defaults are 20 sends per hour and 50 recipients per send.
    EXPECT_EQ(dashboard::leLimitesCompartilhamento(ServerConfig{}).enviosPorHora, 20);
    EXPECT_EQ(dashboard::leLimitesCompartilhamento(ServerConfig{}).destinatariosPorEnvio, 50);
}

}  // namespace
}  // namespace vbi
