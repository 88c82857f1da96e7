// The query object: what it finds in SQL text, what it sends, and what it reads back.
#include <gtest/gtest.h>

#include "database/dialect.hpp"
#include "database/error.hpp"
#include "database/query.hpp"
#include "support/cutting_proxy.hpp"
#include "support/test_database.hpp"

namespace vbi::db {
namespace {

// A SQL text and the parameter names expected from it: upper-cased, once each, in order of first
// appearance.
struct DiscoveryCase {
    const char* sql;
    std::vector<std::string> params;
};

TEST(QueryParameters, FoundInOrderOutsideLiteralsCommentsQuotedNamesAndCasts) {
    // A name follows a single colon in code only; a double colon is a cast, yet ":C::date" still
    // yields C, and "10:30" or "1:2" yield nothing since a digit follows the colon; an
    // unterminated literal hides everything after its quote.
    const std::vector<DiscoveryCase> cases = {
        {"SELECT * FROM T WHERE A = :A AND B = :b", {"A", "B"}},
        {"SELECT * FROM T WHERE A = :X OR B = :x OR C = :Y", {"X", "Y"}},             // repeated, any case
        {"SELECT ':NOT_A_PARAM', 'it''s :NO' FROM T WHERE A = :YES", {"YES"}},          // literals
        {"SELECT \"col:NOPE\" FROM T WHERE \"a\"\"b:NO\" = :P", {"P"}},                 // quoted identifiers
        {"SELECT 1 -- :NO\nFROM T /* :NOR \n :NEITHER */ WHERE A = :P1", {"P1"}},       // comments
        {"SELECT A::numeric, B::TEXT FROM T WHERE C = :C::date", {"C"}},                // casts
        {"SELECT $$ :NO $$, $tag$ :NO $tag$ FROM T WHERE A = :DATA_INI", {"DATA_INI"}}, // dollar quotes
        {"SELECT * FROM T WHERE A = :SEQ_PLA_USER_LOGIN AND B=:DT_FIM", {"SEQ_PLA_USER_LOGIN", "DT_FIM"}},
        {"SELECT 10:30, ARR[1:2] FROM T", {}},                                          // not names
        {"SELECT 'unterminated :NO", {}},
    };
    for (const DiscoveryCase& c : cases) EXPECT_EQ(Query(c.sql).paramNames(), c.params) << c.sql;
}

// A name repeated in any case shares one placeholder, numbered by first appearance; a parameter
// never given still gets one, bound as NULL.
TEST(QueryParameters, RepeatedNameBindsOnePositionAndTypedPlaceholders) {
    Query q("SELECT * FROM T WHERE A = :X AND B > :N AND C = :x AND D < :D AND E = :MISSING");
    // text and param return the query, so the bindings chain.
    q.text("x", "abc").param("N", SqlValue::number(2.5)).param("D", SqlValue::date(*parseIsoDateTime("2026-01-31")));
    const BoundStatement b = q.bind();
    // Number and date values get a cast after their placeholder so the server knows their type;
    // text values get none.
    EXPECT_EQ(b.sql, "SELECT * FROM T WHERE A = $1 AND B > $2::numeric AND C = $1 AND D < $3::timestamp AND E = $4");
    ASSERT_EQ(b.values.size(), 4u);
    EXPECT_EQ(b.values[0].wireText(), "abc");
    EXPECT_EQ(b.values[1].wireText(), "2.5");
    // A date without a time is sent with midnight.
    EXPECT_EQ(b.values[2].wireText(), "2026-01-31 00:00:00");
    EXPECT_TRUE(b.values[3].isNull());  // a parameter never given is NULL
}

// A macro is & plus a name in code, replaced by raw text without quoting, or by nothing when no
// text was given; inside a literal it is left alone.
TEST(QueryMacros, ReplacedByRawTextOrByNothing) {
    Query q("SELECT * FROM VENDAS WHERE 1=1 &FILTRO &cliente AND X = '&NOT_A_MACRO' AND Y = :P");
    // Macro names come upper-cased, in order of appearance.
    EXPECT_EQ(q.macroNames(), (std::vector<std::string>{"FILTRO", "CLIENTE"}));
    // sqlLiteral doubles the inner quote before the fragment is pasted in, as the macro text goes
    // in raw.
    q.macro("CLIENTE", "AND CLIENTE = " + sqlLiteral("D'Ávila"));
    // The unset &FILTRO vanishes, leaving its two neighbouring spaces.
    EXPECT_EQ(q.expandedSql(),
              "SELECT * FROM VENDAS WHERE 1=1  AND CLIENTE = 'D''Ávila' AND X = '&NOT_A_MACRO' AND Y = :P");
    // A parameter written inside a macro fragment is a parameter like any other.
    q.macro("FILTRO", "AND DATA >= :DATA_INI");
    // DATA_INI now comes before P because its macro stands earlier in the text.
    EXPECT_EQ(q.paramNames(), (std::vector<std::string>{"DATA_INI", "P"}));
}

// SYSDATE becomes SYSDATE() only as a bare word in code: not inside literals or quoted names, not
// when already called, not as part of a longer name or after a table qualifier.
TEST(QuerySysdate, RewrittenOnlyWhereItIsCode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT SYSDATE FROM DUAL", "SELECT SYSDATE() FROM DUAL"},
        {"SELECT trunc(sysdate) - 1, 'SYSDATE', \"SYSDATE\" FROM DUAL", "SELECT trunc(sysdate()) - 1, 'SYSDATE', \"SYSDATE\" FROM DUAL"},
        {"SELECT sysdate() , MY_SYSDATE, X.SYSDATE FROM T X", "SELECT sysdate() , MY_SYSDATE, X.SYSDATE FROM T X"},
    };
    // bind() performs the rewrite.
    for (const auto& [in, out] : cases) EXPECT_EQ(Query(in).bind().sql, out);
}

// Each inner quote is doubled and the result wrapped in quotes, so empty input gives two quotes.
TEST(SqlLiteral, DoublesInnerQuotes) {
    EXPECT_EQ(sqlLiteral(""), "''");
    EXPECT_EQ(sqlLiteral("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sqlLiteral("''"), "''''''");
}

// One database for the suite, created before its first test and deleted after its last.
class QueryOnDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { database_ = new test::TestDatabase("query"); }
    static void TearDownTestSuite() { delete database_; }
    static Database& db() { return database_->db(); }
    static test::TestDatabase* database_;
};
test::TestDatabase* QueryOnDatabase::database_ = nullptr;

// Names come upper-cased unless quoted in the DDL, as "Misto" is; kinds follow the result types,
// so NUMERIC(5) and an alias of it are Integer, NUMERIC(12,2), FLOAT8 and the window SUM are
// Decimal, and TEXT is LargeText while VARCHAR is Text.
TEST_F(QueryOnDatabase, ColumnsReportedUpperCaseWithTheirKinds) {
    db().execute("CREATE TABLE KINDS (ID NUMERIC(5), VALOR NUMERIC(12,2), NOME VARCHAR(20), OBS TEXT, "
                 "DATA TIMESTAMP(0), FLUTUA FLOAT8, BIN BYTEA, \"Misto\" INT)");
    db().execute("INSERT INTO KINDS VALUES (7, 1234.5, 'soja', 'longo', '2026-03-01 10:20:30', 0.25, 'x', 1)");
    const ResultSet rs = db().open("SELECT k.*, id AS apelido, SUM(valor) OVER () AS total FROM kinds k");
    const std::vector<std::pair<std::string, ColumnKind>> expected = {
        {"ID", ColumnKind::Integer},  {"VALOR", ColumnKind::Decimal},    {"NOME", ColumnKind::Text},
        {"OBS", ColumnKind::LargeText}, {"DATA", ColumnKind::DateTime}, {"FLUTUA", ColumnKind::Decimal},
        {"BIN", ColumnKind::Binary}, {"Misto", ColumnKind::Integer},    {"APELIDO", ColumnKind::Integer},
        {"TOTAL", ColumnKind::Decimal},
    };
    ASSERT_EQ(rs.columns().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rs.columns()[i].name, expected[i].first);
        EXPECT_EQ(rs.columns()[i].kind, expected[i].second) << expected[i].first;
    }
    const Row r = rs.front();
    // Lookup by name ignores case, so "id" finds ID; r[2] reads by position.
    EXPECT_EQ(r["id"].asInt(), 7);
    EXPECT_DOUBLE_EQ(r["VALOR"].asDouble(), 1234.5);
    EXPECT_EQ(r[2].str(), "soja");
    EXPECT_EQ(formatIsoDateTime(*r["DATA"].asDateTime()), "2026-03-01 10:20:30");
}

// An empty text parameter is stored as NULL; reading a NULL still reports isNull but gives "" as
// text and 0 as a number.
TEST_F(QueryOnDatabase, EmptyTextIsWrittenAsNullAndNullReadsAsEmptyOrZero) {
    db().execute("CREATE TABLE NULOS (ID INT, NOME VARCHAR(10), N NUMERIC(5))");
    Query insert("INSERT INTO NULOS (ID, NOME, N) VALUES (1, :NOME, :N)");
    insert.text("NOME", "");
    EXPECT_EQ(db().execute(insert), 1);
    const ResultSet rs = db().open("SELECT NOME, N, NOME IS NULL AS E_NULO FROM NULOS");
    EXPECT_TRUE(rs.front()["NOME"].isNull());
    EXPECT_EQ(rs.front()["NOME"].str(), "");
    EXPECT_EQ(rs.front()["N"].asInt(), 0);
    // A boolean reads as its text, "t".
    EXPECT_EQ(rs.front()["E_NULO"].str(), "t");
}

// orafce supplies NVL, DUAL and SYSDATE; the typed placeholders let the server pick NVL's and
// TO_CHAR's overloads, and :T, never given, is NULL, so NVL yields 'vazio'.
TEST_F(QueryOnDatabase, TypedParametersResolveInsideOracleFunctions) {
    db().execute("CREATE EXTENSION IF NOT EXISTS orafce");
    Query q("SELECT NVL(:N, 0) + 1 AS SOMA, TO_CHAR(:D, 'DD/MM/YYYY') AS DIA, NVL(:T, 'vazio') AS TEXTO FROM DUAL");
    q.param("N", SqlValue::number(1.5)).param("D", SqlValue::date(*parseIsoDateTime("2026-12-13")));
    const ResultSet rs = db().open(q);
    EXPECT_EQ(rs.front()["SOMA"].asDouble(), 2.5);
    EXPECT_EQ(rs.front()["DIA"].str(), "13/12/2026");
    EXPECT_EQ(rs.front()["TEXTO"].str(), "vazio");
    // The bare SYSDATE is rewritten to a call before it reaches the server.
    EXPECT_FALSE(db().open("SELECT SYSDATE AS AGORA FROM DUAL").front()["AGORA"].isNull());
}

// Each failure raises DbError with the server's SQLSTATE and exactly its message text, with
// nothing added.
TEST_F(QueryOnDatabase, ErrorsCarryTheDatabaseMessageAndSqlstate) {
    struct ErrorCase { const char* sql; const char* sqlstate; const char* message; };
    const std::vector<ErrorCase> cases = {
        {"SELECT * FROM NAO_EXISTE", "42P01", "relation \"nao_existe\" does not exist"},
        {"SELECT 1/0", "22012", "division by zero"},
        {"SELEC 1", "42601", "syntax error at or near \"SELEC\""},
    };
    for (const ErrorCase& c : cases) {
        try {
            db().open(c.sql);
            // Reached only if open did not throw.
            ADD_FAILURE() << c.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlstate(), c.sqlstate) << c.sql;
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The pool survives the errors.
    EXPECT_EQ(db().open("SELECT 1 AS UM").front()["UM"].asInt(), 1);
}

TEST_F(QueryOnDatabase, TransactionCommitsOrRollsBackAsAWhole) {
    db().execute("CREATE TABLE TX (ID INT)");
    db().transaction([](Executor& c) { c.execute("INSERT INTO TX VALUES (1)"); c.execute("INSERT INTO TX VALUES (2)"); });
    // The failing second INSERT makes the whole transaction throw, and row 3 is rolled back with
    // it, leaving only the two committed rows.
    EXPECT_THROW(db().transaction([](Executor& c) {
        c.execute("INSERT INTO TX VALUES (3)");
        c.execute("INSERT INTO NAO_EXISTE VALUES (4)");
    }), DbError);
    EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM TX").front()["N"].asInt(), 2);
}

TEST(DatabaseUnreachable, FailsWithConnectionErrorAndRecoversWhenReachable) {
    // A pool of 2 aimed at a socket folder that does not exist.
    Database wrong({"/nonexistent-socket-folder:1/x", "u", "p"}, 2);
    try {
        wrong.open("SELECT 1");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "08001");
        // Screens put their own prefix before the message: the socket path must not be in it.
        EXPECT_STREQ(e.what(), kBancoIndisponivel);
    }
    test::TestDatabase good("unreachable");
    ConnectionSettings bad = good.settings();
    bad.password = "wrong";
    // A wrong password and empty settings also end in DbError.
    EXPECT_THROW(Database(bad, 1).open("SELECT 1"), DbError);
    EXPECT_THROW(toConninfo({"", "", ""}), DbError);
}

TEST(DatabaseReconnect, ConnectionsLostWhileIdleAreReplacedBeforeAnythingIsSent) {
    test::TestDatabase database("reconnect");
    Database& db = database.db();
    // The pool keeps its connection idle after the query, ready to be reused.
    EXPECT_EQ(db.open("SELECT 1 AS UM").front()["UM"].asInt(), 1);  // leaves an idle connection
    // The admin pool connects to the postgres database, so it is not among the connections it
    // ends.
    Database admin(test::TestDatabase::clusterSettings("postgres"), 1);
    // Waits until the server has ended the connection.
    Query kill("SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity WHERE datname = :DB");
    admin.open(kill.text("DB", database.name()));
    // The second query succeeds on a new connection, not the ended one.
    EXPECT_EQ(db.open("SELECT 2 AS DOIS").front()["DOIS"].asInt(), 2);
}

// The proxy drops the server's answer to the INSERT: the caller gets a connection failure, and the
// row is there exactly once, so the statement was not sent again.
TEST(DatabaseReconnect, AWriteWhoseAnswerIsLostIsNotSentAgain) {
    test::TestDatabase database("lost_answer");
    database.exec("CREATE TABLE ENVIOS (N INT)");
    test::CuttingProxy proxy;
    ConnectionSettings viaProxy = database.settings();
    // The address is the proxy's endpoint, then a slash and the database name.
    viaProxy.address = proxy.endereco() + "/" + database.name();
    Database db(viaProxy, 2);
    EXPECT_EQ(db.open("SELECT 1 AS UM").front()["UM"].asInt(), 1);  // leaves an idle connection

    proxy.perdeRespostaDe("INSERT INTO ENVIOS");
    try {
        db.execute("INSERT INTO ENVIOS VALUES (1)");
        ADD_FAILURE() << "the lost answer was not reported";
    } catch (const DbError& e) {
        EXPECT_TRUE(dialect::isConnectionFailure(e.sqlstate())) << e.sqlstate() << " " << e.what();
    }
    // Counted through the test database's own pool, which bypasses the proxy.
    EXPECT_EQ(database.db().open("SELECT COUNT(*) FROM ENVIOS").front()[0].asInt(), 1);
    EXPECT_EQ(db.open("SELECT 2 AS DOIS").front()["DOIS"].asInt(), 2);  // the pool goes on
}

// In a one-byte encoding, text the server writes through a parameter must equal text stored from
// the raw bytes, and both must read back as the same UTF-8 characters.
TEST(DatabaseEncoding, OneByteDatabasesReadAndWriteTheSameCharacters) {
    struct Caso {
        const char* nome;
        const char* encoding;
        const char* bytes;  // the text as the database keeps it, in hex
        const char* texto;
    };
    const std::vector<Caso> casos = {
        {"enc_latin1", "LATIN1", "53e36f205061756c6f", "São Paulo"},
        {"enc_win1252", "WIN1252", "436166e9209620352080", "Café – 5 €"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.encoding);
        test::TestDatabase database(c.nome, c.encoding);
        database.exec("CREATE TABLE CIDADES (NOME VARCHAR(50))");
        // One row written by the company's own systems, one by the server.
        const std::string nativo = std::string("convert_from(decode('") + c.bytes + "', 'hex'), '" + c.encoding + "')";
        database.exec("INSERT INTO CIDADES VALUES (" + nativo + ")");
        Query insere("INSERT INTO CIDADES VALUES (:NOME)");
        database.db().execute(insere.text("NOME", c.texto));

        // IGUAL compares each stored row with the value built from the bytes on the server, so
        // both rows must hold the same bytes.
        const ResultSet rs = database.db().open("SELECT NOME, NOME = " + nativo + " AS IGUAL FROM CIDADES");
        ASSERT_EQ(rs.size(), 2);
        for (const Row r : rs) {
            EXPECT_EQ(r["NOME"].str(), c.texto);
            EXPECT_EQ(r["IGUAL"].str(), "t");
        }
    }
}

// Moving a lease hands over its connection: one lease is counted while the moved one lives and
// none after the block, so the moved-from lease gives nothing back.
TEST(DatabasePool, AMovedLeaseIsGivenBackOnce) {
    test::TestDatabase database("pool_move");
    Database db(database.settings(), 2);
    {
        Lease first = db.lease();
        Lease moved(std::move(first));
        EXPECT_EQ(moved->open("SELECT 1 AS UM").front()["UM"].asInt(), 1);
        EXPECT_EQ(db.leasedCount(), 1);
    }
    EXPECT_EQ(db.leasedCount(), 0);
}

}  // namespace
}  // namespace vbi::db
