// How the viewer's choices reach the indicator queries: as quoted literals in
// the slot of the filter's CODIGO, as typed parameters, or not at all. Each
// case runs the real query; the attempts must behave as plain values and
// leave the sales table as it was.
#include "filter_fixture.hpp"

#include "web/errors.hpp"

namespace vbi::dashboard::test {
namespace {

using Ids = std::vector<std::string>;
// All four client keys as the browser sends a full multi-select; it sets aside CLIENTE's default
// '1, 2'.
const std::string kTodos = R"(["1","2","3","4"])";

class FilterSubstitution : public FilterFixture {};

// Each case opens a fresh panel, so no state carries over between cases. Real-time texts are given
// to estado by DASHFILTROS ID, not through the event. Default case: clients 1 and 2, since
// 20/12/2021, client 3 excluded and owner 77 leave only sale 11.
TEST_F(FilterSubstitution, ChoicesReachTheQueryAsValues) {
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> campos;
        std::map<std::string, std::string> cards;   // real-time texts by DASHFILTROS ID
        std::string consulta;
        Ids linhas;
        std::vector<std::string> trechos;           // parts of the SQL as run
    };
    // Option 2's VALOR '35,5' leaves sale 13 (40) among user 77's sales. DATA_FIM 01/05/2021 keeps
    // sale 10 only when read day first; read month first it would be 5 January and keep none.
    const std::vector<Caso> casos = {
        {"defaults: list keys, the date keyword, the hidden macro's slot twice, the user quoted",
         {}, {}, "1", {"11"},
         {"AND V.ID_CLIENTE IN ('1','2')", "TO_DATE('20/12/2021','DD/MM/YYYY')",
          "AND V.ID_CLIENTE <> '3' AND V.ID_CLIENTE + 0 <> '3'", "V.DONO = '77'"}},
        {"multi-select ticks, a date emptied", {{"combo2_101", R"(["1","3","4"])"}, {"dataPicker3_103", ""}}, {}, "1",
         {"10", "13"}, {"AND V.ID_CLIENTE IN ('1','3','4')"}},
        {"a date in ISO form is normalised", {{"combo2_101", kTodos}, {"dataPicker3_103", "2022-01-04"}}, {}, "1",
         {"13"}, {"TO_DATE('04/01/2022','DD/MM/YYYY')"}},
        {"01/01/1899 is no date", {{"dataPicker3_103", "01/01/1899"}}, {}, "1", {"10", "11"}, {}},
        {"a number parameter binds its option's VALOR",
         {{"combo2_101", kTodos}, {"dataPicker3_103", ""}, {"combo4_104", "2"}}, {}, "1", {"13"}, {}},
        {"a number parameter left empty binds 0", {{"dataPicker3_103", ""}, {"combo4_104", ""}}, {}, "1", {"10", "11"}, {}},
        {"a date parameter is read day first", {{"combo2_101", kTodos}, {"dataPicker3_103", ""}, {"dataPicker10_110", "01/05/2021"}},
         {}, "1", {"10"}, {}},
        {"a real-time text is one quoted value", {{"combo2_101", kTodos}, {"dataPicker3_103", ""}},
         {{"105", "x' OR '1'='1"}}, "1", {"13"}, {"AND V.NOME = 'x'' OR ''1''=''1'"}},
        {"a real-time text cannot end its literal", {{"combo2_101", kTodos}, {"dataPicker3_103", ""}},
         {{"105", "'); DELETE FROM VENDAS; --"}}, "1", {}, {"AND V.NOME = '''); DELETE FROM VENDAS; --'"}},
        {"without a slot the text only fills literals", {}, {{"106", "Bi"}}, "2", {"11"},
         {"LIKE '%Bi%'"}},
        {"without a slot an attempt stays inside its literal", {}, {{"106", "x' OR '1'='1"}}, "2", {"13"}, {}},
        {"without a slot a statement stays inside its literal", {}, {{"106", "'); DELETE FROM VENDAS; --"}}, "2", {}, {}},
    };
    // Taken once before all the cases and compared after the loop, so a change made by any case
    // shows.
    const std::string antes = vendas();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PainelFiltros painel = abrePainel();
        painel.recebe(evento(caso.campos));
        std::string sql;
        EXPECT_EQ(executa(painel.estado(caso.cards), caso.consulta, &sql), caso.linhas);
        for (const std::string& trecho : caso.trechos) EXPECT_NE(sql.find(trecho), std::string::npos) << sql;
    }
    EXPECT_EQ(vendas(), antes);
}

// Each event carries one forged value: a region, client or option not offered, a key that is not a
// JSON array of strings, or an impossible or padded date. recebe must refuse the whole event, so
// the valid region beside it is not kept either, and the defaults still give sale 11.
TEST_F(FilterSubstitution, ForgedKeysAndDatesAreRefusedAndChangeNothing) {
    const std::map<std::string, std::string> tentativas[] = {
        {{"combo1_102", "Sul' OR '1'='1"}},
        {{"combo2_101", R"(["1","99"])"}},
        {{"combo2_101", "1"}},
        {{"combo2_101", R"([1])"}},
        {{"combo4_104", "3"}},
        {{"combo8_108", "99"}},
        {{"dataPicker3_103", "31/02/2021"}},
        {{"dataPicker3_103", "01/01/2021') OR 1=1 --"}},
    };
    PainelFiltros painel = abrePainel();
    for (const auto& tentativa : tentativas) {
        SCOPED_TRACE(tentativa.begin()->first + " = " + tentativa.begin()->second);
        std::map<std::string, std::string> campos = tentativa;
        // An attempt on combo1_102 keeps its own forged region; any other attempt gets Norte
        // beside it.
        campos["combo1_102"] = campos.count("combo1_102") ? campos["combo1_102"] : "Norte";  // a valid change beside it
        try {
            painel.recebe(evento(campos));
            ADD_FAILURE() << "accepted";
        } catch (const web::UserError& erro) {
            const std::string texto = erro.what();
            EXPECT_TRUE(texto.starts_with("Valor inválido no filtro '") || texto.starts_with("Data inválida no filtro 'Desde'"))
                << texto;
        }
        EXPECT_EQ(executa(painel.estado({})), Ids{"11"}) << "the state is still the defaults";
    }
}

// With standard_conforming_strings off, PostgreSQL reads a backslash in a plain literal as an
// escape. ALTER DATABASE only reaches sessions opened afterwards, hence the new pool. The text
// must still stay one value, and no sale has that name, so no rows come back.
TEST_F(FilterSubstitution, ABackslashCannotEndALiteralWhateverTheDatabaseSays) {
    database_->exec("ALTER DATABASE " + database_->name() + " SET standard_conforming_strings = off");
    db::Database novas(database_->settings());  // connections opened after the change
    PainelFiltros painel = abrePainel();
    painel.recebe(evento({{"combo2_101", kTodos}, {"dataPicker3_103", ""}}));
    EXPECT_EQ(executa(painel.estado({{"105", "\\' OR 1=1 --"}}), "1", nullptr, &novas), Ids{});
}

// As user 88, with all clients, no date and EXCLUI emptied, only sale 14 matches. The '77' passed
// as card 109 does not change that.
TEST_F(FilterSubstitution, TheUserAndHiddenOrUnplacedFiltersKeepTheirOwnValues) {
    session_->values.UsuarioLogado = "88";
    PainelFiltros painel = abrePainel();
    painel.recebe(evento({{"dataPicker3_103", ""}, {"combo2_101", kTodos}, {"combo8_108", ""}}));
    const EstadoFiltros estado = painel.estado({{"109", "'77'"}});
    EXPECT_EQ(executa(estado), Ids{"14"}) << "the user's key is the user's; the hidden parameter's default (Norte) is not applied";
    for (const MembroFiltro& m : estado) {
        EXPECT_NE(m.nome, "REGIAO_OCULTA") << "a hidden parameter adds no member";
        EXPECT_NE(m.nome, "BUSCA") << "a real-time card that is not placed adds no member";
    }
}

}  // namespace
}  // namespace vbi::dashboard::test
