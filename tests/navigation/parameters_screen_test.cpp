// "Parametrização do sistema" driven as the browser would: the SMTP password
// stays on the server, the mail keys keep their names, and "Testar envio"
// reaches a real SMTP server on loopback, while one that never answers holds
// neither the screen's requests nor its closing.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "designers/designer_fixture.hpp"
#include "notifications/smtp_fixture.hpp"
#include "support/tarpit.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

// Drives the parameters screen "fmParametros" through the fixture's abre, envia and chamada
// helpers, then checks both the PARAMETROS_BI rows and the JSON commands the screen sent back.
// SetUp stores kSenha as the SMTP password and adds an ordinary row, MEU_PARAMETRO = 'x', which
// the edit tests may overwrite and rename. The helpers parametro, valor and idDe read and write
// rows by their DESCRICAO key. Each test opens the screen before sending actions, and edits reach
// the table at once, so a test reads the row back right after envia. The last two tests point the
// mail keys at a loopback SMTP server or at a Tarpit that holds the connection until release().
constexpr const char* kSenha = "senha-smtp-secreta-9";

class ParametersScreen : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        parametro("SENHA_NOTIFICACAO_EMAIL", kSenha);
        // NEXTVAL('SEQUENCIA_ID') gives the row a fresh ID; it is a key with no mail meaning, so
        // it is the row the tests are allowed to rename.
        db().execute(db::Query("INSERT INTO PARAMETROS_BI (ID, DESCRICAO, VALOR) VALUES (NEXTVAL('SEQUENCIA_ID'), 'MEU_PARAMETRO', 'x')"));
    }

    // Only updates: a key without a row stays absent and nothing is inserted, so every key passed
    // here must already have a row in the fixture's data.
    void parametro(const std::string& chave, const std::string& valor) {
        db::Query q("UPDATE PARAMETROS_BI SET VALOR = :V WHERE DESCRICAO = :K");
        q.text("V", valor).text("K", chave);
        db().execute(q);
    }
    // VALOR of a key; "<null>" for NULL, "<none>" when no row has that key.
    std::string valor(const std::string& chave) {
        db::Query q("SELECT VALOR FROM PARAMETROS_BI WHERE DESCRICAO = :K");
        q.text("K", chave);
        const db::ResultSet rs = db().open(q);
        // The empty check comes first because front() needs a row; the NULL check comes before
        // str() so a NULL and an empty text stay apart, as the "an emptied value is NULL" case
        // needs.
        return rs.empty() ? "<none>" : rs.front()["VALOR"].isNull() ? "<null>" : rs.front()["VALOR"].str();
    }
    std::string idDe(const std::string& chave) {
        db::Query q("SELECT ID FROM PARAMETROS_BI WHERE DESCRICAO = :K");
        q.text("K", chave);
        // front() is called without a check, so the key must have a row; the ID comes back as text
        // because it travels as the string "id" parameter of "edita".
        return db().open(q).front()["ID"].str();
    }
    // Joins the dump of every command recorded so far, so a find on it covers all the traffic of
    // the test, not just the last reply.
    std::string enviado() const {
        std::string tudo;
        for (const nlohmann::json& c : comandos.list()) tudo += c.dump();
        return tudo;
    }
};

TEST_F(ParametersScreen, ThePasswordNeverReachesTheBrowser) {
    web::Screen& tela = abre("fmParametros");
    // Opening the screen lists every row, the password row among them, yet the password itself
    // must appear in no command.
    EXPECT_EQ(enviado().find(kSenha), std::string::npos);
    EXPECT_NE(enviado().find("MEU_PARAMETRO"), std::string::npos);
    envia(tela, "edita", {}, {{"id", idDe("MEU_PARAMETRO")}, {"campo", "VALOR"}, {"valor", "y"}});
    // An empty VALOR on the password row is what an untouched password cell sends; the stored
    // password must stay kSenha and no reply may echo it.
    envia(tela, "edita", {}, {{"id", idDe("SENHA_NOTIFICACAO_EMAIL")}, {"campo", "VALOR"}, {"valor", ""}});
    EXPECT_EQ(enviado().find(kSenha), std::string::npos);
    // "linhas" returns the rows as the screen holds them; the non-empty check after it keeps this
    // find from passing on an empty reply.
    EXPECT_EQ(chamada("linhas").dump().find(kSenha), std::string::npos);
    EXPECT_FALSE(chamada("linhas").empty());
}

TEST_F(ParametersScreen, EditsAreWrittenAtOnceWithinTheRules) {
    struct Caso {
        const char* nome;
        const char* chave;     // the row edited
        const char* campo;
        const char* valor;
        bool recusado;
        const char* consulta;  // the key read afterwards
        const char* esperado;  // its VALOR
    };
    const std::vector<Caso> casos = {
        {"a new password replaces the stored one", "SENHA_NOTIFICACAO_EMAIL", "VALOR", "nova-senha", false, "SENHA_NOTIFICACAO_EMAIL", "nova-senha"},
        {"an untouched password cell changes nothing", "SENHA_NOTIFICACAO_EMAIL", "VALOR", "", false, "SENHA_NOTIFICACAO_EMAIL", kSenha},
        {"a mail key keeps its name", "SMTP_NOTIFICACAO_EMAIL", "DESCRICAO", "SMTP", true, "SMTP_NOTIFICACAO_EMAIL", "smtp.agro"},
        {"the password key keeps its name", "SENHA_NOTIFICACAO_EMAIL", "DESCRICAO", "SENHA", true, "SENHA_NOTIFICACAO_EMAIL", kSenha},
        {"no other key takes a mail key's name", "MEU_PARAMETRO", "DESCRICAO", "SMTP_NOTIFICACAO_EMAIL", true, "MEU_PARAMETRO", "x"},
        {"ID is read-only", "MEU_PARAMETRO", "ID", "1", true, "MEU_PARAMETRO", "x"},
        {"another key may be renamed", "MEU_PARAMETRO", "DESCRICAO", "OUTRO_NOME", false, "OUTRO_NOME", "x"},
        {"an emptied value is NULL", "PORT_NOTIFICACAO_EMAIL", "VALOR", "", false, "PORT_NOTIFICACAO_EMAIL", "<null>"},
    };
    // Each pass restores the four rows, renaming OUTRO_NOME back because the rename case leaves it
    // behind, and opens the screen again, so every edit starts from the same state.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        db().execute(db::Query("UPDATE PARAMETROS_BI SET DESCRICAO = 'MEU_PARAMETRO' WHERE DESCRICAO = 'OUTRO_NOME'"));
        parametro("MEU_PARAMETRO", "x");
        parametro("SENHA_NOTIFICACAO_EMAIL", kSenha);
        parametro("SMTP_NOTIFICACAO_EMAIL", "smtp.agro");
        parametro("PORT_NOTIFICACAO_EMAIL", "465");
        web::Screen& tela = abre("fmParametros");
        const nlohmann::json params = {{"id", idDe(caso.chave)}, {"campo", caso.campo}, {"valor", caso.valor}};
        // A refused edit must throw UserError and leave the row untouched; for example renaming
        // SMTP_NOTIFICACAO_EMAIL throws and its VALOR stays "smtp.agro".
        if (caso.recusado)
            EXPECT_THROW(envia(tela, "edita", {}, params), web::UserError);
        else
            envia(tela, "edita", {}, params);
        // consulta differs from chave only in the rename case, where the old key no longer exists
        // and the value must be found under OUTRO_NOME.
        EXPECT_EQ(valor(caso.consulta), caso.esperado);
    }
}

TEST_F(ParametersScreen, ForgedIdsAreRefusedAndADatabaseErrorBringsTheOldValueBack) {
    web::Screen& tela = abre("fmParametros");
    // An ID that matches no row on the screen is refused with AccessDenied, a different error from
    // the UserError of a refused edit.
    EXPECT_THROW(envia(tela, "edita", {}, {{"id", "987654321"}, {"campo", "VALOR"}, {"valor", "z"}}), web::AccessDenied);

    // One character over the column, so the failure comes from the database's UPDATE.
    const std::string longo(201, 'v');  // VALOR holds 200 characters
    try {
        envia(tela, "edita", {}, {{"id", idDe("MEU_PARAMETRO")}, {"campo", "VALOR"}, {"valor", longo}});
        ADD_FAILURE() << "the database took a value too long";
    } catch (const web::UserError& e) {
        EXPECT_STRNE(e.what(), "");  // the database's own message
    }
    // After the failed UPDATE the row still holds 'x', and the screen's own rows must show 'x'
    // again instead of the rejected text.
    EXPECT_EQ(valor("MEU_PARAMETRO"), "x");
    bool voltou = false;
    const nlohmann::json linhas = chamada("linhas");
    // Any row pairing MEU_PARAMETRO with "x" sets voltou; the order of rows does not matter.
    for (const nlohmann::json& l : linhas) voltou |= l["DESCRICAO"] == "MEU_PARAMETRO" && l["VALOR"] == "x";
    EXPECT_TRUE(voltou);
}

TEST_F(ParametersScreen, ClearingThePasswordIsAnActionOfItsOwn) {
    web::Screen& tela = abre("fmParametros");
    // limpaSenha is how the password becomes NULL, since an empty VALOR edit on that row leaves it
    // unchanged.
    envia(tela, "limpaSenha");
    EXPECT_EQ(valor("SENHA_NOTIFICACAO_EMAIL"), "<null>");
    const nlohmann::json linhas = chamada("linhas");
    for (const nlohmann::json& l : linhas) {
        // Rows flagged "senha" carry temSenha rather than their value, and after clearing it must
        // be false.
        if (l["senha"] == true) {
            EXPECT_FALSE(l["temSenha"].get<bool>());
        }
    }
}

TEST_F(ParametersScreen, TestarEnvioReachesTheSmtpServerAndShowsTheOutcome) {
    const TestCertificate certificado{"127.0.0.1"};
    SmtpServer servidor({.implicitTls = true, .user = "bi", .password = kSenha}, &certificado);
    config_.values["SMTPARQUIVOCA"] = certificado.cert.string();
    parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@agro.com.br");
    parametro("USER_NOTIFICACAO_EMAIL", "bi");
    parametro("SMTP_NOTIFICACAO_EMAIL", servidor.host());
    parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(servidor.port()));
    // User 77's address is the one the success message below names as the recipient.
    db().execute(db::Query("UPDATE USUARIOS SET EMAIL = 'ana@agro.com.br' WHERE SEQ_PLA_USUARIO = '77'"));

    web::Screen& tela = abre("fmParametros");
    // The reply to testaEnvio does not yet carry the outcome; the loop polls with resultadoTeste
    // until the last command no longer holds "aguardaTeste".
    envia(tela, "testaEnvio");
    // The browser asks again for as long as the screen says the send still runs.
    while (comandos.list().back().value("code", "").find("aguardaTeste") != std::string::npos) envia(tela, "resultadoTeste");
    EXPECT_EQ(mensagens(), std::vector<std::string>{"sucesso: E-mail de teste enviado para ana@agro.com.br."});
    // messages(1) waits for one message, and exactly one must arrive, addressed to that single
    // user.
    const std::vector<nlohmann::json> mensagensSmtp = servidor.messages(1);
    ASSERT_EQ(mensagensSmtp.size(), 1u);
    EXPECT_EQ(mensagensSmtp[0]["rcpt_tos"], nlohmann::json::array({"ana@agro.com.br"}));
}

TEST_F(ParametersScreen, ASilentMailServerHoldsNeitherTheScreenNorItsClosing) {
    Tarpit servidor;
    parametro("SMTP_NOTIFICACAO_EMAIL", "127.0.0.1");
    parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(servidor.port()));
    db().execute(db::Query("UPDATE USUARIOS SET EMAIL = 'ana@agro.com.br' WHERE SEQ_PLA_USUARIO = '77'"));

    web::Screen& tela = abre("fmParametros");
    envia(tela, "testaEnvio");
    // Waiting until the tarpit holds the client makes sure the send is stuck inside the SMTP
    // exchange before the screen is polled or closed.
    ASSERT_TRUE(servidor.waitForClient(std::chrono::seconds(60)));
    envia(tela, "resultadoTeste");
    // resultadoTeste must answer at once with "aguardaTeste" while the send hangs, not wait for
    // it.
    EXPECT_NE(comandos.list().back().value("code", "").find("aguardaTeste"), std::string::npos) << "the send still runs";

    // As a session's end frees its screens (on the one thread that ends every
    // session), while the server still holds the send.
    std::promise<void> fechou;
    // The close runs on another thread with its own Context over the same session, database,
    // config and module, so a close that blocks cannot hang the test thread.
    std::thread fecha([&] {
        web::Context ctx(*session_, {db(), config_, module_}, comandos);
        ctx.close(tela);
        fechou.set_value();
    });
    // aTempo is false when the close did not finish within 60 seconds.
    const bool aTempo = fechou.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // clientsStillWaiting shows the close returned while the tarpit still held the send, not after
    // the connection ended some other way.
    EXPECT_TRUE(aTempo && servidor.clientsStillWaiting()) << "closing the screen waited for the mail server";
    servidor.release();  // a closing that waits ends now
    // Joined only after release, so even a blocked close can finish and the thread can be joined.
    fecha.join();
}

}  // namespace
}  // namespace vbi::test
