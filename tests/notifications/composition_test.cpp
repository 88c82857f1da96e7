// Composition of notification texts from templates and the linked queries'
// results on a real database: one table of cases per mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/compiler_warnings.hpp"
#include "notification_fixture.hpp"
#include "notifications/composition.hpp"
#include "notifications/notification_settings.hpp"

namespace vbi::notifications {
namespace {

// The company's sales, read by the linked queries.
const char* kVendas =
    "CREATE TABLE VENDAS (CLIENTE VARCHAR(50), EMAIL VARCHAR(100), PRODUTO VARCHAR(50), TOTAL NUMERIC(12,2), "
    "DATA TIMESTAMP(0))";
// Checks the composition functions montaCorpoEmail, montaCorpoEmailEndereco, montaListaEmails,
// montaCorpoMobile and abreConsultaVinculada against a VENDAS table created once per suite in a
// NotificationDb. Each case builds a new notification with notification(), which registers one
// query per SQL text and links it to the notification. Cases write "#1", "#2" for those queries'
// IDs, and Notification::expand puts the real numbers into both template and expected text before
// comparing. The rows are picked for edge cases: Ana's rows spread over two spellings of one
// address that differ only in letter case, one address that is the tail of another, NULL dates, a
// value with a trailing zero, and a client name holding HTML.
const char* kVendasLinhas =
    "INSERT INTO VENDAS VALUES "
    "('Ana', 'Ana@agro.com.br', 'Soja', 1234.50, '2026-03-02 00:00:00'),"
    "('Bia', 'bia@agro.com.br', 'Milho', 80, '2026-03-02 14:30:00'),"
    "('Ana', 'ana@agro.com.br', 'Trigo', 10, NULL),"
    "('Ana', 'Ana@agro.com.br', 'Café', 5.25, NULL),"
    "('Neo', 'na@agro.com.br', 'Sorgo', 7, NULL),"
    "('<b>Zé</b>', 'ze@agro.com.br', 'Aveia', 1, NULL)";

// Every test shares one database and no case deletes rows, so notifications and queries pile up;
// each case therefore builds its own notification instead of reusing IDs.
class Composition : public ::testing::Test {
protected:
    // Runs once before any test, so the table and its six rows exist for all of them; base is
    // freed in TearDownTestSuite.
    static void SetUpTestSuite() {
        base = new test::NotificationDb("composition");
        base->exec(kVendas);
        base->exec(kVendasLinhas);
    }
    static void TearDownTestSuite() { delete base; }

    // A notification linked to the given queries; "#1", "#2"... in a template
    // stand for the IDs of the first, second... query.
    struct Notification {
        long long id;
        std::vector<long long> consultas;
        std::vector<long long> vinculos;
        std::string expand(std::string text) const {
            // Replaces from the highest index down so "#1" cannot match the start of "#10" and
            // leave a stray "0"; with ten queries "#10" is replaced before "#1".
            for (size_t i = consultas.size(); i > 0; --i) {
                VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
                const std::string mark = "#" + std::to_string(i);
                VBI_GCC12_RESTRICT_END
                for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                    text.replace(at, mark.size(), std::to_string(consultas[i - 1]));
            }
            return text;
        }
    };
    // userDest goes into USER_DEST: the default 1 is used by the user-recipient tests, 0 by the
    // address-mode ones. Each SQL gets one query and one link, pushed in step so index i of
    // consultas and vinculos belong together.
    Notification notification(const std::vector<std::string>& sqls, int userDest = 1) {
        Notification n{base->notificacao("Email"), {}, {}};
        base->ajusta(n.id, "USER_DEST", db::SqlValue::integer(userDest));
        for (const std::string& sql : sqls) {
            n.consultas.push_back(base->consulta(sql));
            n.vinculos.push_back(base->vincula(n.id, n.consultas.back()));
        }
        return n;
    }

    // Static because gtest builds a new fixture object for each test while the database must
    // outlive them all.
    static test::NotificationDb* base;
};
test::NotificationDb* Composition::base = nullptr;

// Ordered by PRODUTO, so the last row is Trigo, whose DATA is NULL; that is why the first case
// expects "Trigo 10 []".
const std::string kAna = "SELECT CLIENTE, PRODUTO, TOTAL, DATA FROM VENDAS WHERE CLIENTE = 'Ana' ORDER BY PRODUTO";
// WHERE 1 = 0 yields the columns with no rows.
const std::string kNenhuma = "SELECT CLIENTE, PRODUTO FROM VENDAS WHERE 1 = 0";
const std::string kBia = "SELECT CLIENTE, TOTAL, DATA FROM VENDAS WHERE CLIENTE = 'Bia'";

TEST_F(Composition, UserRecipientMode) {
    struct Case { const char* what; std::vector<std::string> sqls; std::string modelo; std::string expected; };
    // Numbers in email bodies drop trailing zeros and use a comma, so 1234.50 shows as "1234,5"
    // and 5.25 as "5,25"; in user mode a loop-only template keeps its LOOP and FLOOP markers
    // around the repeated body.
    const std::vector<Case> cases = {
        {"single values come from the last row, as text in Brazilian form",
         {kAna}, "Último: {CONSULTA_#1_PRODUTO} {CONSULTA_#1_TOTAL} [{CONSULTA_#1_DATA}]",
         "Último: Trigo 10 []"},
        {"numbers and dates", {kBia}, "{CONSULTA_#1_TOTAL} em {CONSULTA_#1_DATA}", "80 em 02/03/2026 14:30:00"},
        {"a loop-only template is composed, markers kept",
         {kAna}, "<ul><LOOP_#1><li>{PRODUTO}: {TOTAL}</li><FLOOP_#1></ul>",
         "<ul><LOOP_#1><li>Café: 5,25</li><li>Soja: 1234,5</li><li>Trigo: 10</li><FLOOP_#1></ul>"},
        {"a lower-case row placeholder alone is not recognised: the body is removed",
         {kAna}, "<LOOP_#1>{produto}<FLOOP_#1>!", "<LOOP_#1><FLOOP_#1>!"},
        {"beside its upper-case form the lower-case one is replaced too",
         {kAna}, "<LOOP_#1>{PRODUTO}/{produto};<FLOOP_#1>", "<LOOP_#1>Café/Café;Soja/Soja;Trigo/Trigo;<FLOOP_#1>"},
        {"a single-value placeholder is replaced in any case once found in upper case",
         {kBia}, "{CONSULTA_#1_CLIENTE} {consulta_#1_cliente}", "Bia Bia"},
        {"a body without row placeholders disappears, the markers stay",
         {kAna}, "a<LOOP_#1>fixo<FLOOP_#1>b", "a<LOOP_#1><FLOOP_#1>b"},
        {"unknown columns stay as written", {kBia}, "{CONSULTA_#1_NADA} {CONSULTA_#1_CLIENTE}", "{CONSULTA_#1_NADA} Bia"},
        {"values are not escaped in e-mail bodies",
         {"SELECT CLIENTE FROM VENDAS WHERE PRODUTO = 'Aveia'"}, "<p>{CONSULTA_#1_CLIENTE}</p>", "<p><b>Zé</b></p>"},
        {"the last link without rows empties the text", {kBia, kNenhuma}, "{CONSULTA_#1_CLIENTE}", ""},
        {"an earlier link without rows keeps its placeholders",
         {kNenhuma, kBia}, "{CONSULTA_#1_CLIENTE}-{CONSULTA_#2_CLIENTE}", "{CONSULTA_#1_CLIENTE}-Bia"},
        {"two links in one template", {kAna, kBia},
         "{CONSULTA_#2_CLIENTE}: <LOOP_#1>{PRODUTO} <FLOOP_#1>{CONSULTA_#1_CLIENTE}",
         "Bia: <LOOP_#1>Café Soja Trigo <FLOOP_#1>Ana"},
    };
    for (const Case& c : cases) {
        const Notification n = notification(c.sqls);
        // expand runs on both sides so that markers such as "<LOOP_#1>" in the expected text carry
        // the same real query ID the function sees.
        EXPECT_EQ(montaCorpoEmail(base->db(), n.id, n.expand(c.modelo)), n.expand(c.expected)) << c.what;
    }
}

// Ordered by PRODUTO, so within each address the rows come alphabetically, e.g. Café before Soja
// for the capitalised Ana address.
const std::string kPorEmail = "SELECT CLIENTE, EMAIL, PRODUTO FROM VENDAS ORDER BY PRODUTO";

TEST_F(Composition, AddressModeRecipientsKeepTheFirstCaseMetAndTailAddresses) {
    // By PRODUTO descending the first query gives Trigo with Ana's lower-case address, then Soja,
    // Sorgo and Café; the lower-case spelling is met first, so it is kept and the capitalised
    // repeats are dropped, the Neo address is listed though it is a tail of Ana's, and the second
    // query's NULL adds nothing.
    const Notification n = notification({"SELECT EMAIL FROM VENDAS WHERE CLIENTE IN ('Ana', 'Neo') ORDER BY PRODUTO DESC",
                                         "SELECT 'BIA@agro.com.br' AS EMAIL UNION ALL SELECT NULL"},
                                        0);
    EXPECT_EQ(montaListaEmails(base->db(), n.id), "ana@agro.com.br,na@agro.com.br,BIA@agro.com.br");
}

TEST_F(Composition, AddressMode) {
    struct Case { const char* what; std::vector<std::string> sqls; std::string modelo; std::string endereco; std::string expected; };
    const std::vector<Case> cases = {
        {"single value and loop from the address's own rows, each copy with its opening marker",
         {kPorEmail}, "Olá {CONSULTA_#1_CLIENTE}<LOOP_#1><li>{PRODUTO}</li><FLOOP_#1>", "Ana@agro.com.br",
         "Olá Ana<LOOP_#1><li>Café</li><LOOP_#1><li>Soja</li><FLOOP_#1>"},
        {"rows differing only in letter case belong to another address",
         {kPorEmail}, "{CONSULTA_#1_PRODUTO}<LOOP_#1>{PRODUTO},<FLOOP_#1>", "ana@agro.com.br",
         "Trigo<LOOP_#1>Trigo,<FLOOP_#1>"},
        {"a tail address has its own rows", {kPorEmail}, "{CONSULTA_#1_PRODUTO}", "na@agro.com.br", "Sorgo"},
        {"a loop-only template composes to nothing", {kPorEmail}, "<LOOP_#1>{PRODUTO}<FLOOP_#1>", "Ana@agro.com.br", ""},
        {"an address without rows composes to nothing", {kPorEmail}, "{CONSULTA_#1_PRODUTO}", "x@agro.com.br", ""},
        {"two links in one template",
         {kPorEmail, "SELECT EMAIL, COUNT(*) AS QTD FROM VENDAS GROUP BY EMAIL"},
         "{CONSULTA_#1_CLIENTE} tem {CONSULTA_#2_QTD}", "Ana@agro.com.br", "Ana tem 2"},
        {"the last link without a row for the address empties the text",
         {kPorEmail, "SELECT 'bia@agro.com.br' AS EMAIL, 1 AS N"}, "{CONSULTA_#1_CLIENTE} {CONSULTA_#2_N}",
         "Ana@agro.com.br", ""},
    };
    // The address match is case-sensitive: the capitalised Ana address picks Café and Soja, the
    // lower-case one only Trigo. Unlike user mode, a template made only of a loop composes to an
    // empty text here.
    for (const Case& c : cases) {
        const Notification n = notification(c.sqls, 0);
        EXPECT_EQ(montaCorpoEmailEndereco(base->db(), n.id, n.expand(c.modelo), c.endereco), n.expand(c.expected))
            << c.what;
    }
}

TEST_F(Composition, AddressModeWithoutEmailColumnFailsWithTheLoopMessage) {
    // With no EMAIL column the rows cannot be matched to the address; rfind(prefix, 0) == 0 checks
    // that the message starts with the loop's prefix.
    const Notification n = notification({"SELECT CLIENTE FROM VENDAS"}, 0);
    try {
        montaCorpoEmailEndereco(base->db(), n.id, "x", "a@b.c");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro no loop que monta o corpo do email: '", 0), 0u) << e.what();
    }
}

TEST_F(Composition, MobileMode) {
    struct Case { const char* what; std::vector<std::string> sqls; std::string modelo; std::string expected; };
    // umaVenda returns the single Soja row; TOTAL is marked "numero" below while BRUTO, the same
    // value, is not, giving "1.234,50" for one and "1234,5" for the other.
    const std::string umaVenda = "SELECT CLIENTE, TOTAL, TOTAL AS BRUTO FROM VENDAS WHERE PRODUTO = 'Soja'";
    const std::vector<Case> cases = {
        {"a NUMERO column in #,##0.00, others as text", {umaVenda},
         "{CONSULTA_#1_CLIENTE} vendeu R$ {CONSULTA_#1_TOTAL} ({CONSULTA_#1_BRUTO})", "Ana vendeu R$ 1.234,50 (1234,5)"},
        {"no placeholder: nothing to send", {umaVenda}, "Vendas de hoje", ""},
        {"placeholders of two links", {umaVenda, "SELECT COUNT(*) AS QTD FROM VENDAS"},
         "{CONSULTA_#1_CLIENTE}: {CONSULTA_#2_QTD} vendas", "Ana: 6 vendas"},
    };
    for (const Case& c : cases) {
        const Notification n = notification(c.sqls);
        // Only the first query's TOTAL is marked; the second query of the two-link case has no
        // such column.
        base->tipoCampo(n.consultas[0], "TOTAL", "numero");
        EXPECT_EQ(montaCorpoMobile(base->db(), n.id, n.expand(c.modelo)), n.expand(c.expected)) << c.what;
    }
}

TEST_F(Composition, MobileQueriesMustReturnExactlyOneRow) {
    // Zero rows with kNenhuma and three rows with kAna both fail with the same message, so a
    // mobile query must return exactly one row.
    for (const std::string& sql : {kNenhuma, kAna}) {
        const Notification n = notification({sql});
        try {
            montaCorpoMobile(base->db(), n.id, n.expand("{CONSULTA_#1_CLIENTE}"));
            FAIL() << sql;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Erro ao enviar notificacao: Consulta só pode retornar um registro");
        }
    }
}

TEST_F(Composition, FilterValuesAreBoundAsTextToParametersOfAnyCase) {
    const Notification n = notification({"SELECT PRODUTO FROM VENDAS WHERE CLIENTE = :Cliente AND TOTAL >= :MINIMO "
                                         "ORDER BY PRODUTO"});
    // Filters match :Cliente and :MINIMO whatever their case; of the two CLIENTE rows the later
    // "Ana" is used, "6" keeps Soja (1234.50) and Trigo (10) and drops Café (5.25), and OUTRO
    // matches no parameter and is ignored.
    base->filtro(n.vinculos[0], "CLIENTE", "Bia");
    base->filtro(n.vinculos[0], "cliente", "Ana");  // the last matching row wins
    base->filtro(n.vinculos[0], "minimo", "6");
    base->filtro(n.vinculos[0], "OUTRO", "x");
    const db::ResultSet rs = abreConsultaVinculada(base->db(), {n.vinculos[0], n.consultas[0]});
    // ASSERT stops the test before row(1) is read if fewer than two rows came.
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs.row(0)["PRODUTO"].str(), "Soja");
    EXPECT_EQ(rs.row(1)["PRODUTO"].str(), "Trigo");

    const Notification injected = notification({"SELECT PRODUTO FROM VENDAS WHERE CLIENTE = :CLIENTE"});
    // The quotes in this value would widen the WHERE clause if pasted into the SQL text; an empty
    // result shows the whole string was bound as one value.
    base->filtro(injected.vinculos[0], "CLIENTE", "x' OR '1'='1");
    EXPECT_TRUE(abreConsultaVinculada(base->db(), {injected.vinculos[0], injected.consultas[0]}).empty());
}

TEST_F(Composition, LinkedQueriesRunReadOnlyUnderTheirOwnTimeLimitAndWithoutARowLimit) {
    const auto falha = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // A data-modifying CTE that deletes every row; the query must fail as read-only and the count
    // below must still be 6.
    const Notification apaga = notification({"WITH A AS (DELETE FROM VENDAS RETURNING CLIENTE) SELECT CLIENTE FROM A"});
    EXPECT_NE(falha([&] { montaCorpoEmail(base->db(), apaga.id, "{CONSULTA_#1_CLIENTE}"); }).find("read-only"),
              std::string::npos);
    EXPECT_EQ(base->db().open("SELECT COUNT(*) AS N FROM VENDAS").front()["N"].asInt(), 6) << "the data stays";

    // pg_sleep(3) against the 1-second limit passed as the third argument, so it must stop with
    // the message naming 1 s.
    const Notification lenta = notification({"SELECT CLIENTE FROM VENDAS, pg_sleep(3)"});
    EXPECT_EQ(falha([&] { abreConsultaVinculada(base->db(), {lenta.vinculos[0], lenta.consultas[0]}, 1); }),
              "tempo limite de 1 s excedido");

    // Forty rows must all reach the body, one ";" each, so composition applies no row cap.
    const Notification longa = notification({"SELECT G AS N FROM generate_series(1, 40) G"});
    const std::string texto = montaCorpoEmail(base->db(), longa.id, longa.expand("<LOOP_#1>{N};<FLOOP_#1>"));
    EXPECT_EQ(std::count(texto.begin(), texto.end(), ';'), 40) << "every row, as a real run";

    // Only a positive number is taken: empty, "0" and "dez" fall back to
    // kTempoLimiteConsultaPadrao, while "45" gives 45.
    const std::vector<std::pair<std::string, int>> configuracoes = {
        {"", kTempoLimiteConsultaPadrao}, {"45", 45}, {"0", kTempoLimiteConsultaPadrao}, {"dez", kTempoLimiteConsultaPadrao}};
    for (const auto& [valor, segundos] : configuracoes) {
        ServerConfig config;
        config.values["TEMPOLIMITENOTIFICACAO"] = valor;
        EXPECT_EQ(leConfiguracaoNotificacoes(config).tempoLimiteConsulta, segundos) << valor;
    }
}

TEST_F(Composition, RecipientListErrorsCarryTheirMessage) {
    // The missing table makes the database error, which names the table in lower case as
    // PostgreSQL folds unquoted names, appear after the prefix.
    const Notification n = notification({"SELECT EMAIL FROM TABELA_QUE_NAO_EXISTE"}, 0);
    try {
        montaListaEmails(base->db(), n.id);
        FAIL();
    } catch (const std::exception& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Erro na rotina monta lista de emails: '", 0), 0u) << message;
        EXPECT_NE(message.find("tabela_que_nao_existe"), std::string::npos) << message;
    }
}

// In user mode the list holds user keys: U1 given twice in a row and then U2 yields "U1,U2", the
// second U1 skipped as the key just appended.
TEST_F(Composition, UserRecipientListSkipsRepeatsOfTheKeyJustAppended) {
    const Notification n = notification({});
    for (const char* key : {"U1", "U2", "U3"}) base->usuario(key, std::string("Usuário ") + key, std::string(key) + "@agro.com.br");
    for (const char* key : {"U1", "U1", "U2"}) base->destinatario(n.id, key);
    EXPECT_EQ(montaListaEmails(base->db(), n.id), "U1,U2");
}

}  // namespace
}  // namespace vbi::notifications
