// Push dispatch against a local HTTP server standing in for the push service:
// the legacy API's exact request per device row, and the HTTP v1 API with a
// service account whose signed token the stand-in verifies.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>

#include "notification_fixture.hpp"
#include "push_service.hpp"
#include "notifications/dispatcher.hpp"
#include "support/server_process.hpp"

namespace vbi::notifications {
namespace {

// The dispatcher reads this fixed clock instead of the real time, so time-dependent behaviour is
// the same on every run.
const db::DateTime kAgora = *db::parseIsoDateTime("2026-03-02 09:15:00");
// The legacy key has to come back exactly as "key=" followed by this text in each request's
// Authorization header.
const std::string kChave = "AAAAbcdefgh:APA91b" + std::string(134, 'x');
const std::string kImagem = "https://bi.agro.com.br/files/Images/logo.png";

using test::PushService;

// The fixture holds three users and one mobile notification linked to a one-row query. U1 has one
// active device row with two tokens, U2 has one active row with one token, and U3's only row is
// inactive.
class PushDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {"U1", "U2", "U3"}) base.usuario(key, key, "");
        id = base.notificacao("Mobile", "Vendas do dia");
        consulta = base.consulta("SELECT 1234.5 AS TOTAL, 'Soja' AS PRODUTO");
        base.tipoCampo(consulta, "TOTAL", "Numero");
        base.vincula(id, consulta);
        // The placeholders follow {CONSULTA_<id>_<column>`}`. With consulta 5 the body is
        // "{CONSULTA_5_PRODUTO}: {CONSULTA_5_TOTAL}", which composes to "Soja: 1.234,50" because
        // TOTAL is typed Numero.
        base.ajusta(id, "CORPO_MENSAGEM_MOBILE",
                    db::SqlValue::text("{CONSULTA_" + std::to_string(consulta) + "_PRODUTO}: {CONSULTA_" +
                                       std::to_string(consulta) + "_TOTAL}"));
        // This value comes out in each message as data.iddashboard "42".
        base.ajusta(id, "PARAM_MOBILE_ID_DASH", db::SqlValue::text("42"));
        for (const char* key : {"U1", "U2", "U3"}) base.destinatario(id, key);
        // One device row holds two tokens separated by ';'. Legacy sends them as one request, and
        // HTTP v1 sends one message per token.
        base.dispositivo("U1", "a1;a2", 1);
        base.dispositivo("U2", "b1", 1);
        base.dispositivo("U3", "c1", 0);
    }

    // Fields are given by position: legacy key, legacy URL, service-account file, v1 URL template,
    // image. The two tests that dispatch twice therefore build a new Despachante each time.
    void dispatch(const ConfiguracaoPush& push) {
        ConfiguracaoNotificacoes configuracao;
        configuracao.push = push;
        Despachante(base.db(), configuracao, [] { return kAgora; }).disparaNotificacao(id);
    }
    // Sorting makes the comparison independent of the order in which users' rows were written.
    std::vector<std::string> sortedLog() {
        std::vector<std::string> log = base.log(id);
        std::sort(log.begin(), log.end());
        return log;
    }

    test::NotificationDb base{"push_dispatch"};
    long long id = 0;
    long long consulta = 0;
};

// The legacy API sends one POST per active device row. Here that is U1's row and U2's row, and
// U3's inactive row sends nothing.
TEST_F(PushDispatch, LegacyRequestPerActiveDeviceRowWithTheExactBody) {
    PushService service;
    dispatch({kChave, service.url("/fcm/send"), "", "", kImagem});

    ASSERT_EQ(service.requests().size(), 2u);
    std::vector<std::string> bodies;
    for (const PushService::Request& r : service.requests()) {
        EXPECT_EQ(r.path, "/fcm/send");
        EXPECT_EQ(r.contentType, "application/json");
        EXPECT_EQ(r.authorization, "key=" + kChave);
        bodies.push_back(r.body);
    }
    // Sorting puts U1's body first, because "a1" sorts before "b1".
    std::sort(bodies.begin(), bodies.end());
    const std::string notification = R"("priority":"high","notification":{"title":"Vendas do dia","body":"Soja: 1.234,50",)"
                                     R"("sound":"default","image":")" + kImagem + R"("},"data":{"iddashboard":"42"}})";
    EXPECT_EQ(bodies[0], R"({"registration_ids":["a1","a2"],)" + notification);
    EXPECT_EQ(bodies[1], R"({"registration_ids":["b1"],)" + notification);
    // One success row is logged per device row sent, not per token.
    EXPECT_EQ(sortedLog(), (std::vector<std::string>{"SUCESSO|Mobile|U1|Soja: 1.234,50", "SUCESSO|Mobile|U2|Soja: 1.234,50"}));
}

// A 500 reply is still logged as success, once per device row. A POST that cannot connect adds no
// row at all.
TEST_F(PushDispatch, TheReplyIsNotExaminedButAFailedPostIsNotLogged) {
    {
        PushService failing(500);
        dispatch({kChave, failing.url("/fcm/send"), "", "", kImagem});
        EXPECT_EQ(failing.requests().size(), 2u);
        EXPECT_EQ(sortedLog().size(), 2u);
    }
    // The count is taken after the first block's two rows, so the check below sees only the second
    // dispatch.
    const long long before = static_cast<long long>(base.log(id).size());
    // The freshly chosen free port has nothing serving it, so the POST fails before any reply.
    dispatch({kChave, "http://127.0.0.1:" + std::to_string(test::freePort()) + "/fcm/send", "", "", kImagem});
    EXPECT_EQ(static_cast<long long>(base.log(id).size()), before);
}

TEST_F(PushDispatch, CompositionFailureLogsAnErrorForEveryDeviceRow) {
    // The query now returns two rows. Composing the body fails, so nothing is posted, and an error
    // row is logged for each of U1's and U2's device rows.
    base.exec("UPDATE CADCONSULTA SET QUERY = 'SELECT 1 AS TOTAL UNION ALL SELECT 2' WHERE ID = " + std::to_string(consulta));
    PushService service;
    dispatch({kChave, service.url("/fcm/send"), "", "", kImagem});
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(sortedLog(),
              (std::vector<std::string>{"ERRO|Mobile|U1|Erro ao enviar notificacao: Consulta só pode retornar um registro",
                                        "ERRO|Mobile|U2|Erro ao enviar notificacao: Consulta só pode retornar um registro"}));
}

TEST_F(PushDispatch, NoActiveDeviceSendsAndLogsNothing) {
    // With every device inactive there is no request and no log row, not even an error.
    base.exec("UPDATE USER_DEVICE SET ATIVO = 0");
    PushService service;
    dispatch({kChave, service.url("/fcm/send"), "", "", kImagem});
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(base.log(id).empty());
}

// An RSA key pair made for the test, as PEM texts.
std::pair<std::string, std::string> keyPair() {
    // A new 2048-bit key is made per run. The private PEM goes into the service-account file, and
    // the public PEM checks the JWT signature.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    BIO* priv = BIO_new(BIO_s_mem());
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub, key);
    // BIO_get_mem_data only points into the BIO's buffer, so the text is copied into a string
    // before BIO_free releases it.
    const auto text = [](BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return std::string(data, static_cast<size_t>(size));
    };
    std::pair<std::string, std::string> out{text(priv), text(pub)};
    BIO_free(priv);
    BIO_free(pub);
    EVP_PKEY_free(key);
    return out;
}

std::string fromBase64Url(std::string text) {
    // This turns base64url into standard base64 and pads it to a multiple of 4, which
    // EVP_DecodeBlock requires.
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4) text += '=';
    std::string out(text.size(), '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as output bytes, so the trailing '=' are subtracted. A
    // two-character segment padded to four decodes to 3 bytes, minus 2, which leaves 1.
    out.resize(static_cast<size_t>(size) - std::count(text.end() - 2, text.end(), '='));
    return out;
}

// Returns true only when both DigestVerifyInit and DigestVerify succeed for a SHA-256 signature
// over input made with the RSA key. A failure at either step gives false.
bool verifiesRs256(const std::string& input, const std::string& signature, const std::string& publicPem) {
    BIO* bio = BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    BIO_free(bio);
    return ok;
}

// Each dispatch builds its own Despachante, so a single token request across two dispatches shows
// that the access token outlives one dispatcher.
TEST_F(PushDispatch, HttpV1SignsItsTokenOnceAndPostsOneMessagePerDeviceToken) {
    PushService service;
    const auto [privatePem, publicPem] = keyPair();
    // The process ID is in the file name so that test processes running at the same time don't
    // overwrite each other's account file.
    const std::filesystem::path account = std::filesystem::temp_directory_path() / ("vbi-sa-" + std::to_string(getpid()) + ".json");
    std::ofstream(account) << nlohmann::json{{"type", "service_account"}, {"project_id", "agro-bi"},
                                             {"private_key_id", "k1"}, {"private_key", privatePem},
                                             {"client_email", "bi@agro-bi.iam.example"},
                                             {"token_uri", service.url("/token")}}.dump();
    // {project_id} in the URL template is replaced with the account's project_id, as the path
    // check below expects.
    const ConfiguracaoPush push{"", "", account.string(), service.url("/v1/projects/{project_id}/messages:send"), kImagem};
    dispatch(push);
    dispatch(push);
    std::filesystem::remove(account);

    ASSERT_EQ(service.tokenRequests().size(), 1u) << "the access token is kept until it expires";
    // The token request body is form-encoded, so it is parsed to read grant_type and the
    // assertion.
    const httplib::Params form = [&] {
        httplib::Params p;
        httplib::detail::parse_query_text(service.tokenRequests()[0], p);
        return p;
    }();
    EXPECT_EQ(form.find("grant_type")->second, "urn:ietf:params:oauth:grant-type:jwt-bearer");
    const std::string jwt = form.find("assertion")->second;
    // The JWT is header.claims.signature. The signature covers the text before the last dot.
    const size_t firstDot = jwt.find('.'), lastDot = jwt.rfind('.');
    EXPECT_TRUE(verifiesRs256(jwt.substr(0, lastDot), fromBase64Url(jwt.substr(lastDot + 1)), publicPem));
    const nlohmann::json header = nlohmann::json::parse(fromBase64Url(jwt.substr(0, firstDot)));
    const nlohmann::json claims = nlohmann::json::parse(fromBase64Url(jwt.substr(firstDot + 1, lastDot - firstDot - 1)));
    EXPECT_EQ(header["alg"], "RS256");
    EXPECT_EQ(header["kid"], "k1");
    EXPECT_EQ(claims["iss"], "bi@agro-bi.iam.example");
    EXPECT_EQ(claims["aud"], service.url("/token"));
    EXPECT_EQ(claims["scope"], "https://www.googleapis.com/auth/firebase.messaging");
    // The token is asked to live exactly one hour, 3600 seconds.
    EXPECT_EQ(claims["exp"].get<long long>() - claims["iat"].get<long long>(), 3600);

    // Unlike legacy, v1 sends one message per token: three tokens (a1, a2, b1) times two
    // dispatches gives six.
    ASSERT_EQ(service.requests().size(), 6u);  // three device tokens, two dispatches
    std::vector<std::string> tokens;
    for (const PushService::Request& r : service.requests()) {
        EXPECT_EQ(r.path, "/v1/projects/agro-bi/messages:send");
        EXPECT_EQ(r.authorization, "Bearer tok-1");
        const nlohmann::json message = nlohmann::json::parse(r.body)["message"];
        tokens.push_back(message["token"]);
        EXPECT_EQ(message["notification"], (nlohmann::json{{"title", "Vendas do dia"}, {"body", "Soja: 1.234,50"}, {"image", kImagem}}));
        EXPECT_EQ(message["data"], (nlohmann::json{{"iddashboard", "42"}}));
    }
    std::sort(tokens.begin(), tokens.end());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a1", "a1", "a2", "a2", "b1", "b1"}));
    // The log still counts device rows: two per dispatch, four in total, against six messages.
    EXPECT_EQ(sortedLog().size(), 4u);
}

}  // namespace
}  // namespace vbi::notifications
