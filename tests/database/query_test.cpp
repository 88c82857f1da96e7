// The query object: what it finds in SQL text, what it sends, and what it reads back.
#include <gtest/gtest.h>

#include "database/dialect.hpp"
#include "database/error.hpp"
#include "database/query.hpp"
#include "support/test_database.hpp"

namespace vbi::db {
namespace {

struct DiscoveryCase {
    const char* sql;
    std::vector<std::string> params;
};

TEST(QueryParameters, FoundInOrderOutsideLiteralsCommentsQuotedNamesAndCasts) {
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

TEST(QueryParameters, RepeatedNameBindsOnePositionAndTypedPlaceholders) {
    Query q("SELECT * FROM T WHERE A = :X AND B > :N AND C = :x AND D < :D AND E = :MISSING");
    q.text("x", "abc").param("N", SqlValue::number(2.5)).param("D", SqlValue::date(*parseIsoDateTime("2026-01-31")));
    const BoundStatement b = q.bind();
    EXPECT_EQ(b.sql, "SELECT * FROM T WHERE A = $1 AND B > $2::numeric AND C = $1 AND D < $3::timestamp AND E = $4");
    ASSERT_EQ(b.values.size(), 4u);
    EXPECT_EQ(b.values[0].wireText(), "abc");
    EXPECT_EQ(b.values[1].wireText(), "2.5");
    EXPECT_EQ(b.values[2].wireText(), "2026-01-31 00:00:00");
    EXPECT_TRUE(b.values[3].isNull());  // a parameter never given is NULL
}

TEST(QueryMacros, ReplacedByRawTextOrByNothing) {
    Query q("SELECT * FROM VENDAS WHERE 1=1 &FILTRO &cliente AND X = '&NOT_A_MACRO' AND Y = :P");
    EXPECT_EQ(q.macroNames(), (std::vector<std::string>{"FILTRO", "CLIENTE"}));
    q.macro("CLIENTE", "AND CLIENTE = " + sqlLiteral("D'Ávila"));
    EXPECT_EQ(q.expandedSql(),
              "SELECT * FROM VENDAS WHERE 1=1  AND CLIENTE = 'D''Ávila' AND X = '&NOT_A_MACRO' AND Y = :P");
    // A parameter written inside a macro fragment is a parameter like any other.
    q.macro("FILTRO", "AND DATA >= :DATA_INI");
    EXPECT_EQ(q.paramNames(), (std::vector<std::string>{"DATA_INI", "P"}));
}

TEST(QuerySysdate, RewrittenOnlyWhereItIsCode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT SYSDATE FROM DUAL", "SELECT SYSDATE() FROM DUAL"},
        {"SELECT trunc(sysdate) - 1, 'SYSDATE', \"SYSDATE\" FROM DUAL", "SELECT trunc(sysdate()) - 1, 'SYSDATE', \"SYSDATE\" FROM DUAL"},
        {"SELECT sysdate() , MY_SYSDATE, X.SYSDATE FROM T X", "SELECT sysdate() , MY_SYSDATE, X.SYSDATE FROM T X"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Query(in).bind().sql, out);
}

TEST(SqlLiteral, DoublesInnerQuotes) {
    EXPECT_EQ(sqlLiteral(""), "''");
    EXPECT_EQ(sqlLiteral("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sqlLiteral("''"), "''''''");
}

class QueryOnDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { database_ = new test::TestDatabase("query"); }
    static void TearDownTestSuite() { delete database_; }
    static Database& db() { return database_->db(); }
    static test::TestDatabase* database_;
};
test::TestDatabase* QueryOnDatabase::database_ = nullptr;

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
    EXPECT_EQ(r["id"].asInt(), 7);
    EXPECT_DOUBLE_EQ(r["VALOR"].asDouble(), 1234.5);
    EXPECT_EQ(r[2].str(), "soja");
    EXPECT_EQ(formatIsoDateTime(*r["DATA"].asDateTime()), "2026-03-01 10:20:30");
}

TEST_F(QueryOnDatabase, EmptyTextIsWrittenAsNullAndNullReadsAsEmptyOrZero) {
    db().execute("CREATE TABLE NULOS (ID INT, NOME VARCHAR(10), N NUMERIC(5))");
    Query insert("INSERT INTO NULOS (ID, NOME, N) VALUES (1, :NOME, :N)");
    insert.text("NOME", "");
    EXPECT_EQ(db().execute(insert), 1);
    const ResultSet rs = db().open("SELECT NOME, N, NOME IS NULL AS E_NULO FROM NULOS");
    EXPECT_TRUE(rs.front()["NOME"].isNull());
    EXPECT_EQ(rs.front()["NOME"].str(), "");
    EXPECT_EQ(rs.front()["N"].asInt(), 0);
    EXPECT_EQ(rs.front()["E_NULO"].str(), "t");
}

TEST_F(QueryOnDatabase, TypedParametersResolveInsideOracleFunctions) {
    db().execute("CREATE EXTENSION IF NOT EXISTS orafce");
    Query q("SELECT NVL(:N, 0) + 1 AS SOMA, TO_CHAR(:D, 'DD/MM/YYYY') AS DIA, NVL(:T, 'vazio') AS TEXTO FROM DUAL");
    q.param("N", SqlValue::number(1.5)).param("D", SqlValue::date(*parseIsoDateTime("2026-12-13")));
    const ResultSet rs = db().open(q);
    EXPECT_EQ(rs.front()["SOMA"].asDouble(), 2.5);
    EXPECT_EQ(rs.front()["DIA"].str(), "13/12/2026");
    EXPECT_EQ(rs.front()["TEXTO"].str(), "vazio");
    EXPECT_FALSE(db().open("SELECT SYSDATE AS AGORA FROM DUAL").front()["AGORA"].isNull());
}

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
    db().transaction([](Connection& c) { c.run("INSERT INTO TX VALUES (1)"); c.run("INSERT INTO TX VALUES (2)"); });
    EXPECT_THROW(db().transaction([](Connection& c) {
        c.run("INSERT INTO TX VALUES (3)");
        c.run("INSERT INTO NAO_EXISTE VALUES (4)");
    }), DbError);
    EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM TX").front()["N"].asInt(), 2);
}

TEST(DatabaseUnreachable, FailsWithConnectionErrorAndRecoversWhenReachable) {
    Database wrong({"/nonexistent-socket-folder:1/x", "u", "p"}, 2);
    try {
        wrong.open("SELECT 1");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "08001");
    }
    test::TestDatabase good("unreachable");
    ConnectionSettings bad = good.settings();
    bad.password = "wrong";
    EXPECT_THROW(Database(bad, 1).open("SELECT 1"), DbError);
    EXPECT_THROW(toConninfo({"", "", ""}), DbError);
}

TEST(DatabaseReconnect, ConnectionsLostWhileIdleAreReplaced) {
    test::TestDatabase database("reconnect");
    Database& db = database.db();
    EXPECT_EQ(db.open("SELECT 1 AS UM").front()["UM"].asInt(), 1);  // leaves an idle connection
    Database admin(test::TestDatabase::clusterSettings("postgres"), 1);
    Query kill("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :DB");
    admin.open(kill.text("DB", database.name()));
    EXPECT_EQ(db.open("SELECT 2 AS DOIS").front()["DOIS"].asInt(), 2);
}

TEST(DatabasePool, AMovedLeaseIsGivenBackOnce) {
    test::TestDatabase database("pool_move");
    Database db(database.settings(), 2);
    {
        Lease first = db.lease();
        Lease moved(std::move(first));
        EXPECT_EQ(moved->run("SELECT 1 AS UM").front()["UM"].asInt(), 1);
        EXPECT_EQ(db.leasedCount(), 1);
    }
    EXPECT_EQ(db.leasedCount(), 0);
}

}  // namespace
}  // namespace vbi::db
