// The indicator editor's item lists (series and groupers) and the ranges of a
// series: positions, removing one item, clearing a list, the range form.
#include "indicator_editor_fixture.hpp"

#include "database/error.hpp"
#include "web/errors.hpp"
#include "widgets/indicator_lists.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

class ItensDoIndicador : public EditorIndicador {
protected:
    // Sends the drop event with the fields in the order given; the tests rely on that order, since
    // each dropped field takes the next position in turn.
    void solta(web::Screen& tela, const std::string& alvo, const Textos& campos) {
        envia(tela, "camposSoltos", {}, {{"alvo", alvo}, {"campos", campos}});
    }
    // The argument is pasted after "SELECT COUNT(*) FROM ", so callers may pass a table followed
    // by a WHERE clause, as the range checks do.
    long long contagem(const std::string& sql) { return std::stoll(valor("SELECT COUNT(*) FROM " + sql)); }
    // Makes every row-level operation of the given kind on the table fail, so the tests can force
    // a database error part-way through a delete. The trigger is always named RECUSA, so it has to
    // be dropped before it can be installed again on the same table.
    void recusa(const std::string& tabela, const std::string& operacao) {
        database_->exec("CREATE OR REPLACE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'recusado'; END $$");
        database_->exec("CREATE TRIGGER RECUSA BEFORE " + operacao + " ON " + tabela + " FOR EACH ROW EXECUTE FUNCTION RECUSA()");
    }
    // "CAMPO" of each row the last state lists.
    static Textos listados(const nlohmann::json& linhas) {
        // Keeps only the column name of each row, so duplicates and order stay visible to the
        // comparisons.
        Textos out;
        for (const nlohmann::json& l : linhas) out.push_back(l["CAMPO"]);
        return out;
    }
};

// Each dropped field is placed at the highest position already in use plus 10, in the order it was
// selected. The same column may be dropped more than once.
TEST_F(ItensDoIndicador, DroppedFieldsFollowTheHighestPositionInSelectionOrder) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Grafico'");
    web::Screen& editor = abreEditor(indicador_);
    solta(editor, "series", {"VALOR", "CLIENTE", "QTD"});
    // On an empty list, three fields take 10, 20 and 30.
    EXPECT_EQ(itens(indicador_, "SERIE"), (Textos{"VALOR 10", "CLIENTE 20", "QTD 30"}));
    solta(editor, "series", {"REGIAO", "VALOR"});
    EXPECT_EQ(itens(indicador_, "SERIE"), (Textos{"VALOR 10", "CLIENTE 20", "QTD 30", "REGIAO 40", "VALOR 50"}));

    // After a removal, a new item still goes last: counting rows would give 50 twice.
    envia(editor, "excluirItem", {}, {{"id", estadoEditor()["series"][1]["ID"].dump()}});
    // Only the "sim" answer deletes; CLIENTE 20 is gone afterwards and four rows remain.
    envia(editor, "excluirItemResposta", {}, {{"resposta", "sim"}});
    // The highest position is 50, so SITUACAO takes 60 even though only four rows exist.
    solta(editor, "series", {"SITUACAO"});
    EXPECT_EQ(itens(indicador_, "SERIE"), (Textos{"VALOR 10", "QTD 30", "REGIAO 40", "VALOR 50", "SITUACAO 60"}));

    // The same column twice among the groupers; the series keep their positions.
    solta(editor, "agrupadores", {"CLIENTE"});
    // A second drop of CLIENTE adds a second row instead of being ignored.
    solta(editor, "agrupadores", {"CLIENTE"});
    EXPECT_EQ(itens(indicador_, "AGRUPADOR"), (Textos{"CLIENTE 10", "CLIENTE 20"}));
    EXPECT_EQ(listados(estadoEditor()["agrupadores"]), (Textos{"CLIENTE", "CLIENTE"}));
    // Dropping into the groupers list leaves the series rows and their order untouched.
    EXPECT_EQ(listados(estadoEditor()["series"]), (Textos{"VALOR", "QTD", "REGIAO", "VALOR", "SITUACAO"}));
}

TEST_F(ItensDoIndicador, ListsFollowTheTypeAndHideItemsWhoseColumnLeftTheQuery) {
    // As a card the editor has no groupers list, so the grouper events are refused below.
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    // item returns the new row's ID, which is kept here to click a series that will later be
    // hidden.
    const long long valor = item(indicador_, "VALOR", "S", 10);
    item(indicador_, "QTD", "S", 20);
    item(indicador_, "CLIENTE", "A", 10);
    web::Screen& editor = abreEditor(indicador_);
    EXPECT_THROW(solta(editor, "agrupadores", {"REGIAO"}), web::UserError);  // a card has no groupers list
    EXPECT_THROW(envia(editor, "btnLimpaAgrupadorClick"), web::UserError);

    // VALOR and CLIENTE leave the query's columns while their item rows stay.
    database_->exec("DELETE FROM CONSULTACAMPO WHERE CAMPO IN ('VALOR', 'CLIENTE')");
    // Changing the type to Grafico reloads both lists. Items whose column is no longer in the
    // query are left out, and only QTD remains shown.
    envia(editor, "campoAlterado", {}, {{"alvo", "indicador"}, {"coluna", "TP_INDICADOR"}, {"valor", "Grafico"}});
    EXPECT_EQ(listados(estadoEditor()["series"]), Textos{"QTD"});
    EXPECT_TRUE(estadoEditor()["agrupadores"].empty());
    // Hidden items are not deleted: all three rows are still in the table.
    EXPECT_EQ(contagem("CADINDICADOR_ITENS"), 3);
    // A series that the list does not show cannot be selected by its ID.
    EXPECT_THROW(envia(editor, "serieClick", {}, {{"id", std::to_string(valor)}}), web::UserError);
}

TEST_F(ItensDoIndicador, SeriesAreReorderedAndTheGroupersKeepTheirPositions) {
    const long long a = item(indicador_, "VALOR", "S", 10);
    item(indicador_, "QTD", "S", 20);
    const long long c = item(indicador_, "CLIENTE", "S", 30);
    item(indicador_, "REGIAO", "A", 10);
    item(indicador_, "CLIENTE", "A", 20);
    web::Screen& editor = abreEditor(indicador_);
    // Position 0 puts CLIENTE first, and the series are renumbered 10, 20, 30 in their new order.
    envia(editor, "serieMovida", {}, {{"id", std::to_string(c)}, {"posicao", "0"}});
    EXPECT_EQ(itens(indicador_, "SERIE"), (Textos{"CLIENTE 10", "VALOR 20", "QTD 30"}));
    // Position 3 is past the last of three items, so VALOR goes to the end: CLIENTE 10, QTD 20,
    // VALOR 30.
    envia(editor, "serieMovida", {}, {{"id", std::to_string(a)}, {"posicao", "3"}});
    EXPECT_EQ(itens(indicador_, "SERIE"), (Textos{"CLIENTE 10", "QTD 20", "VALOR 30"}));
    // Reordering series leaves the groupers' positions as they were.
    EXPECT_EQ(itens(indicador_, "AGRUPADOR"), (Textos{"REGIAO 10", "CLIENTE 20"}));
    EXPECT_EQ(listados(estadoEditor()["series"]), (Textos{"CLIENTE", "QTD", "VALOR"}));
}

TEST_F(ItensDoIndicador, RemovingAnItemAsksYesNoAndTakesItsRangesWithIt) {
    const long long a = item(indicador_, "VALOR", "S", 10);
    const long long b = item(indicador_, "QTD", "S", 20);
    faixa(a, "FAIXA", "0", "10");
    faixa(a, "IGUAL", "0", "5");
    faixa(b, "FAIXA", "0", "10");
    web::Screen& editor = abreEditor(indicador_);
    // Asking to remove only opens a Yes/No dialog; nothing is deleted until the answer arrives.
    envia(editor, "excluirItem", {}, {{"id", std::to_string(a)}});
    ASSERT_EQ(comandos.list().size(), 1u);
    EXPECT_EQ(comandos.list()[0]["text"], "Deseja Excluir o campo?");
    EXPECT_EQ(comandos.list()[0]["confirm"], "Yes");
    EXPECT_EQ(comandos.list()[0]["cancel"], "No");
    envia(editor, "excluirItemResposta", {}, {{"resposta", "nao"}});
    // The "nao" answer leaves both items in place.
    EXPECT_EQ(contagem("CADINDICADOR_ITENS"), 2);

    // The ranges and the item go together or not at all.
    recusa("CADINDICADOR_ITENS", "DELETE");
    envia(editor, "excluirItem", {}, {{"id", std::to_string(a)}});
    // The item's own delete fails after its ranges were deleted. The error reaches the caller as a
    // database error.
    EXPECT_THROW(envia(editor, "excluirItemResposta", {}, {{"resposta", "sim"}}), db::DbError);
    // Both of a's ranges are still there, so the range delete was undone with the failed item
    // delete.
    EXPECT_EQ(contagem("IND_ITENS_PARAM WHERE ID_IND_ITENS = " + std::to_string(a)), 2);

    database_->exec("DROP TRIGGER RECUSA ON CADINDICADOR_ITENS");
    envia(editor, "excluirItem", {}, {{"id", std::to_string(a)}});
    envia(editor, "excluirItemResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(itens(indicador_, "SERIE"), Textos{"QTD 20"});
    // Only b's single range remains.
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 1);
    // Removing the selected series moves the selection to the remaining one.
    EXPECT_EQ(estadoEditor()["idSerie"], b);  // the removed series was the current one
}

TEST_F(ItensDoIndicador, ClearingAListDeletesEveryItemOfItsRoleWithTheirRangesAndTheGrouping) {
    // Turns the table grouping on, so the test can check that clearing the series switches it off.
    database_->exec("UPDATE CADINDICADOR SET AGRUP_TABELA = 1, AGRUP_CAMPO_TABELA = 'REGIAO', DRILLDOWN = 1");
    const long long a = item(indicador_, "VALOR", "S", 10);
    const long long oculto = item(indicador_, "SITUACAO", "S", 20);
    item(indicador_, "CLIENTE", "A", 10);
    faixa(a, "FAIXA", "0", "10");
    faixa(oculto, "IGUAL", "0", "0");
    // The column of one series left the query: the list no longer shows it, the clearing still takes it.
    database_->exec("DELETE FROM CONSULTACAMPO WHERE CAMPO = 'SITUACAO'");
    web::Screen& editor = abreEditor(indicador_);

    // Clearing asks with Sim/Não labels, unlike the Yes/No dialog for removing one item.
    envia(editor, "btnLimpaSerieClick");
    ASSERT_EQ(comandos.list().size(), 1u);
    EXPECT_EQ(comandos.list()[0]["text"], "Excluir todos os registro?");
    EXPECT_EQ(comandos.list()[0]["confirm"], "Sim");
    EXPECT_EQ(comandos.list()[0]["cancel"], "Não");
    envia(editor, "limpaListaResposta", {}, {{"resposta", "nao"}});
    // Refusing leaves all three items.
    EXPECT_EQ(contagem("CADINDICADOR_ITENS"), 3);

    // A failure part-way leaves everything as it was.
    recusa("CADINDICADOR_ITENS", "DELETE");
    envia(editor, "btnLimpaSerieClick");
    // Unlike removing one item, a failed clear is reported as an error growl instead of an
    // exception.
    envia(editor, "limpaListaResposta", {}, {{"resposta", "sim"}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].starts_with("growl erro: Erro: Erro ao excluir campos do indicador: ")) << mensagens()[0];
    // Both ranges and the grouping flag survive the failed clear, so the whole clear is undone
    // together.
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 2);
    EXPECT_EQ(valor("SELECT AGRUP_TABELA FROM CADINDICADOR"), "1");

    database_->exec("DROP TRIGGER RECUSA ON CADINDICADOR_ITENS");
    envia(editor, "btnLimpaSerieClick");
    envia(editor, "limpaListaResposta", {}, {{"resposta", "sim"}});
    EXPECT_TRUE(mensagens().empty());
    // The hidden SITUACAO series is deleted along with the visible one.
    EXPECT_TRUE(itens(indicador_, "SERIE").empty());
    // Clearing the series leaves the groupers' rows.
    EXPECT_EQ(itens(indicador_, "AGRUPADOR"), Textos{"CLIENTE 10"});
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 0);
    // The grouping is reset to 0 and its column to NULL in the database.
    EXPECT_EQ(valor("SELECT AGRUP_TABELA || '/' || COALESCE(AGRUP_CAMPO_TABELA, 'NULL') FROM CADINDICADOR"), "0/NULL");
    const nlohmann::json estado = estadoEditor();
    EXPECT_TRUE(estado["series"].empty());
    EXPECT_TRUE(estado["idSerie"].is_null());
    EXPECT_EQ(estado["indicador"]["AGRUP_TABELA"], "0");  // a later "Salvar" does not switch it on again

    // The groupers list is cleared with the same answer event; afterwards no items of either role
    // remain.
    envia(editor, "btnLimpaAgrupadorClick");
    envia(editor, "limpaListaResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(contagem("CADINDICADOR_ITENS"), 0);
}

TEST_F(ItensDoIndicador, RangesAreWrittenFromTheFormWithANewIdAtEverySave) {
    const long long serie = item(indicador_, "SITUACAO", "S", 10);
    web::Screen& editor = abreEditor(indicador_);
    // A range needs a selected series, so "new" is refused before any series is clicked.
    EXPECT_THROW(envia(editor, "faixaNovo"), web::UserError);  // no series clicked yet
    envia(editor, "serieClick", {}, {{"id", std::to_string(serie)}});
    // Clicking a series opens its ranges in browsing mode, where saving is refused.
    EXPECT_EQ(estadoEditor()["faixas"]["modo"], "navegando");
    EXPECT_THROW(envia(editor, "faixaSalvar"), web::UserError);  // only while inserting or editing

    auto salva = [&](const std::string& tipo, const std::string& ini, const std::string& fim, const std::string& texto) {
        envia(editor, "faixaSalvar", {{"FAIXA_TIPO", tipo}, {"FAIXA_NEGRITO", "1"}, {"FAIXA_VLR_INI", ini},
                                      {"FAIXA_VLR_FIM", fim}, {"FAIXA_TXT_IGUAL", texto}});
    };
    envia(editor, "faixaNovo");
    // The colour is picked before saving and stored with the range.
    envia(editor, "corEscolhida", {}, {{"paleta", "faixa"}, {"cor", "B22222"}});
    salva("IGUAL", "5", "", "ATRASADO");
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    const std::string primeira = valor("SELECT ID FROM IND_ITENS_PARAM");
    // A range of type IGUAL keeps 0.00 for both values even though 5 was typed. The colour
    // "B22222" is stored as "$002222B2": its three byte pairs in reverse order after "$00".
    EXPECT_EQ(valor("SELECT TIPO || ' ' || VALOR_INI || ' ' || VALOR_FIM || ' ' || TXT_IGUAL || ' ' || NEGRITO || ' ' || COR_FAIXA"
                    " FROM IND_ITENS_PARAM"),
              "IGUAL 0.00 0.00 ATRASADO 1 $002222B2");

    envia(editor, "faixaNovo");
    // Values are read with a comma for decimals and dots for thousands, so "1.234,5" is stored as
    // 1234.50.
    salva("FAIXA", "1.234,5", "2000", "");
    EXPECT_EQ(valor("SELECT VALOR_INI || ' ' || VALOR_FIM FROM IND_ITENS_PARAM WHERE TIPO = 'FAIXA'"), "1234.50 2000.00");
    const nlohmann::json linhas = estadoEditor()["faixas"]["linhas"];
    ASSERT_EQ(linhas.size(), 2u);
    // The list shows values back in the same format, with two decimals: "1.234,50".
    EXPECT_EQ(linhas[1]["VALOR_INI"], "1.234,50");
    // The list shows the colour as it was picked, not in its stored form.
    EXPECT_EQ(linhas[0]["COR"], "B22222");

    // Editing the first range gives it a new ID.
    envia(editor, "faixaClick", {}, {{"id", primeira}});
    envia(editor, "faixaEditar");
    EXPECT_EQ(estadoEditor()["faixas"]["modo"], "editando");
    // Saving an edit replaces the row: the count stays 2, and the old ID is gone.
    salva("IGUAL", "", "", "EM DIA");
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 2);
    EXPECT_EQ(contagem("IND_ITENS_PARAM WHERE ID = " + primeira), 0);
    EXPECT_EQ(contagem("IND_ITENS_PARAM WHERE TXT_IGUAL = 'EM DIA'"), 1);

    // A number the column cannot hold is not saved; the form goes back to browsing.
    envia(editor, "faixaNovo");
    // 99999999999 parses as a number but the column cannot hold it. The failure is reported as a
    // message, not an exception, and nothing is written.
    salva("FAIXA", "0", "99999999999", "");
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar faixa da tabela!"});
    EXPECT_EQ(estadoEditor()["faixas"]["modo"], "navegando");
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 2);

    // A text that is no number, or could be read as two, is refused with how to write it; the
    // form stays as typed, to be corrected.
    envia(editor, "faixaNovo");
    // "99.5" and "1.23" use a dot where only a thousands dot is allowed. "1.234" could mean
    // either, and "abc" is no number. Each is named in the message by its field's label.
    const std::vector<std::tuple<std::string, std::string, std::string>> recusados = {
        {"99.5", "10", "Vlr Inicial:"}, {"1.23", "10", "Vlr Inicial:"}, {"1.234", "10", "Vlr Inicial:"},
        {"0", "abc", "Vlr Final:"},     {"0", "12.5", "Vlr Final:"},
    };
    for (const auto& [ini, fim, rotulo] : recusados) {
        salva("FAIXA", ini, fim, "");
        const std::string recusado = rotulo == "Vlr Inicial:" ? ini : fim;
        EXPECT_EQ(mensagens(), Textos{"erro: Valor não aceito em \"" + rotulo + "\": " + recusado +
                                      ". Use vírgula para os decimais e ponto só para os milhares, por exemplo 1.234,5 ou 99,5."});
        // Only the message is sent, so the typed form is not redrawn and the mode stays inserting.
        EXPECT_TRUE(comandos.list().size() == 1u) << "nothing redrawn over what was typed";
    }
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 2);
    // Two thousands dots leave no doubt, so "1.000.000" is read as a million.
    salva("FAIXA", "99,5", "1.000.000", "");  // still inserting: corrected, it is saved
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(valor("SELECT VALOR_INI || ' ' || VALOR_FIM FROM IND_ITENS_PARAM ORDER BY ID DESC LIMIT 1"), "99.50 1000000.00");

    // "Excluir" deletes the selected range at once.
    envia(editor, "faixaClick", {}, {{"id", valor("SELECT ID FROM IND_ITENS_PARAM WHERE VALOR_FIM = 2000")}});
    envia(editor, "faixaExcluir");
    // Deleting sends a single script command with no confirmation dialog; the count drops from 3
    // to 2.
    EXPECT_TRUE(comandos.list().size() == 1u && comandos.list()[0]["cmd"] == "script");
    EXPECT_EQ(contagem("IND_ITENS_PARAM"), 2);
}

TEST_F(ItensDoIndicador, AnEditedRangeSortsLastAmongEqualsForTheWidgets) {
    const long long serie = item(indicador_, "SITUACAO", "S", 10);
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(serie)}});
    // Two ranges that differ only in colour: "EA4335" is saved first, then "077A41".
    for (const char* cor : {"EA4335", "077A41"}) {
        envia(editor, "faixaNovo");
        envia(editor, "corEscolhida", {}, {{"paleta", "faixa"}, {"cor", cor}});
        envia(editor, "faixaSalvar", {{"FAIXA_TIPO", "IGUAL"}, {"FAIXA_TXT_IGUAL", "ATRASADO"}});
    }
    auto cores = [&] {
        Textos out;
        for (const widgets::MembroLista& m : widgets::carregaFaixasIndicador(db(), std::to_string(indicador_)))
            for (const auto& [campo, v] : m.campos)
                if (campo == "COR_FAIXA") out.push_back(v);
        return out;
    };
    // The widgets' loader returns them in the order they were saved.
    EXPECT_EQ(cores(), (Textos{"$003543EA", "$00417A07"}));
    envia(editor, "faixaClick", {}, {{"id", valor("SELECT ID FROM IND_ITENS_PARAM WHERE COR_FAIXA = '$003543EA'")}});
    envia(editor, "faixaEditar");
    envia(editor, "faixaSalvar", {{"FAIXA_TIPO", "IGUAL"}, {"FAIXA_TXT_IGUAL", "ATRASADO"}});
    // Saving an edit gives the first range a new ID, and it now comes after its equal.
    EXPECT_EQ(cores(), (Textos{"$00417A07", "$003543EA"}));
}

}  // namespace
}  // namespace vbi::test
