// validaLogin on a real database: letter case and blanks, blocked users,
// enciphered passwords and hostile input.
#include <gtest/gtest.h>

#include "common/cipher.hpp"
#include "database/dialect.hpp"
#include "database/error.hpp"
#include "server/login.hpp"
#include "support/company.hpp"

namespace vbi {
namespace {

// One database serves the whole suite and is built once. Its users cover letter-case variants, a
// blocked level "X", a missing level, two names differing only in case, a quote in a name, an
// enciphered password and an empty password.
class ValidaLogin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("valida_login");
        test::preparaEmpresa(*database_, {
            {"1", "ADMIN", "Adm123", "9"},
            {"2", "maria", "segredo", "1"},
            {"3", "BLOQUEADO", "abc", "X"},
            {"4", "SEMNIVEL", "abc", ""},
            {"5", "Duplo", "primeira", "1"},
            {"6", "DUPLO", "segunda", "1"},
            {"7", "O'BRIEN", "aspas'", "1"},
            {"8", "CIFRADO", cifraComInicio("Cifra9", 0x42), "1"},
            {"9", "SEMSENHA", "", "1"},
        });
    }
    static void TearDownTestSuite() { delete database_; }

    // Builds a default ServerConfig except for senhaCriptografada, the setting that decides
    // whether stored passwords are deciphered.
    static ServerConfig config(const std::string& senhaCriptografada) {
        ServerConfig c;
        c.senhaCriptografada = senhaCriptografada;
        return c;
    }

    static test::TestDatabase* database_;
};

test::TestDatabase* ValidaLogin::database_ = nullptr;

// Case is ignored and every blank is dropped, in the login and in the password. For example, "
// AdMiN " with " adm 1 2 3 " matches ADMIN with Adm123.
TEST_F(ValidaLogin, MatchesWithoutRegardToCaseAndTypedBlanks) {
    const struct {
        const char* login;
        const char* senha;
        const char* usuario;  // expected SEQ_PLA_USUARIO, "" for refused
    } cases[] = {
        {"ADMIN", "Adm123", "1"},
        {"admin", "ADM123", "1"},
        {"  AdMiN ", " adm 1 2 3 ", "1"},
        {"A D M I N", "adm123", "1"},
        {"\tADMIN\n", "\tadm123\r\n", "1"},
        {"MARIA", "SEGREDO", "2"},
        {"ADMIN", "Adm1234", ""},
        {"ADMIN", "Adm12", ""},
        {"ADMINX", "Adm123", ""},
        {"BLOQUEADO", "abc", ""},   // NIVEL_ACESSO "X"
        {"SEMNIVEL", "abc", ""},    // NIVEL_ACESSO NULL: "<> 'X'" is not true
        {"O'BRIEN", "ASPAS'", "7"}, // quotes are data, not SQL
        {"' OR '1'='1", "x", ""},
        {"ADMIN' --", "x", ""},
        {"SEMSENHA", "", "9"},      // an empty stored password matches an empty typed one
    };
    for (const auto& c : cases) {
        const auto result = validaLogin(c.login, c.senha, database_->db(), config("N"));
        // A refused login maps to "", so matches and refusals are checked with one comparison.
        EXPECT_EQ(result ? result->seqPlaUsuario : std::string(), c.usuario) << c.login << " / " << c.senha;
    }
}

// "  m a r i a" matches, and the result carries the stored name "maria", not the typed text.
TEST_F(ValidaLogin, AnswersTheStoredLoginName) {
    const auto result = validaLogin("  m a r i a", "segredo", database_->db(), config("N"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->loginUsuario, "maria");
}

// Both rows match "duplo", and row 5 comes first and is used, so row 6's password "segunda" is
// refused.
TEST_F(ValidaLogin, TwoRowsDifferingOnlyInCaseBothMatchAndTheFirstIsUsed) {
    const auto first = validaLogin("duplo", "primeira", database_->db(), config("N"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->seqPlaUsuario, "5");
    EXPECT_FALSE(validaLogin("duplo", "segunda", database_->db(), config("N")));
}

// With "S", the typed plain password matches the deciphered stored one, and typing the stored
// cipher text fails. With any other setting, the password is compared exactly as stored.
TEST_F(ValidaLogin, DeciphersStoredPasswordsOnlyWhenTheSettingIsExactlyS) {
    const struct {
        const char* setting;
        bool deciphers;
    } cases[] = {{"S", true}, {"s", false}, {"N", false}, {"", false}};
    for (const auto& c : cases) {
        const ServerConfig cfg = config(c.setting);
        EXPECT_EQ(validaLogin("cifrado", "cifra9", database_->db(), cfg).has_value(), c.deciphers) << c.setting;
        const std::string stored = cifraComInicio("Cifra9", 0x42);
        EXPECT_EQ(validaLogin("cifrado", stored, database_->db(), cfg).has_value(), !c.deciphers) << c.setting;
    }
}

// This user's password is enciphered with "MINHA CHAVE". Under the default key it fails, and it
// matches once CHAVECRIPTOGRAFIA is set in cfg.values.
TEST_F(ValidaLogin, TheKeyComesFromTheConfiguration) {
    test::adicionaUsuarios(*database_, {{"10", "OUTRACHAVE", cifraComInicio("abc", 7, "MINHA CHAVE"), "1"}});
    ServerConfig cfg = config("S");
    EXPECT_FALSE(validaLogin("OUTRACHAVE", "abc", database_->db(), cfg));
    cfg.values["CHAVECRIPTOGRAFIA"] = "MINHA CHAVE";
    EXPECT_TRUE(validaLogin("OUTRACHAVE", "abc", database_->db(), cfg));
}

// 100000 characters give a refusal and not an exception, both with and without deciphering.
TEST_F(ValidaLogin, VeryLongInputIsRefusedNotFailed) {
    const std::string longText(100000, 'A');
    EXPECT_FALSE(validaLogin(longText, longText, database_->db(), config("N")));
    EXPECT_FALSE(validaLogin("ADMIN", longText, database_->db(), config("S")));
}

// Port 1 cannot be reached. validaLogin must throw a DbError with a connection-failure sqlstate
// instead of returning nothing, so an outage is never reported as a wrong password.
TEST_F(ValidaLogin, AnUnreachableDatabaseIsNoFailedLogin) {
    db::Database nowhere({"127.0.0.1:1/nada", "u", "p"}, 1);
    try {
        validaLogin("ADMIN", "Adm123", nowhere, config("N"));
        ADD_FAILURE() << "taken for a wrong password";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(db::dialect::isConnectionFailure(e.sqlstate())) << e.sqlstate();
    }
}

}  // namespace
}  // namespace vbi
