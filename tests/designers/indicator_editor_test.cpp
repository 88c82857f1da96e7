// "Criação de indicadores": opening, the type rules, the colours as stored,
// saving (and a save that fails), the series options and what the browser
// may send.
#include "indicator_editor_fixture.hpp"

#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

class EditorDeIndicador : public EditorIndicador {
protected:
    // Reads go through valor, so an empty column reads "NULL" and a missing row reads "(nenhuma
    // linha)".
    std::string colunaIndicador(const std::string& coluna) {
        return valor("SELECT " + coluna + " FROM CADINDICADOR WHERE ID = " + std::to_string(indicador_));
    }
    std::string colunaItem(long long item, const std::string& coluna) {
        return valor("SELECT " + coluna + " FROM CADINDICADOR_ITENS WHERE ID = " + std::to_string(item));
    }
    void altera(web::Screen& tela, const std::string& alvo, const std::string& coluna, const std::string& novo) {
        envia(tela, "campoAlterado", {}, {{"alvo", alvo}, {"coluna", coluna}, {"valor", novo}});
    }
    // Changes the type of every indicator in the table, not only indicador_. It must run before
    // abreEditor for the window to open with that type.
    void tipo(const std::string& novo) { database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = '" + novo + "'"); }
};

TEST_F(EditorDeIndicador, OpensOnlyOnAnIndicatorThatStillExists) {
    // With no indicator chosen the window refuses to open. It also refuses when the chosen
    // indicator has been deleted, with the message checked below.
    session_->values.IDIndicadorSel.clear();
    EXPECT_THROW(abre("fmCriaIndicador"), web::UserError);
    database_->exec("DELETE FROM CADINDICADOR");
    try {
        abreEditor(indicador_);
        FAIL() << "opened a deleted indicator";
    } catch (const web::UserError& e) {
        EXPECT_STREQ(e.what(), "Nenhum indicador selecionado!");
    }
}

TEST_F(EditorDeIndicador, OpensOnTheTabOfItsTypeWithItsFirstSeriesKind) {
    // The series at order 10 comes first, so its ID and its kind ("Linhas") are the ones the
    // window must open on.
    const long long serie = item(indicador_, "VALOR", "S", 10, "Linhas");
    item(indicador_, "QTD", "S", 20, "Pizza");
    struct Caso {
        const char* tipo;
        const char* aba;         // the tab opened
        const char* habilitada;  // the one type tab enabled
    };
    // Progress opens on no tab (an empty "aba") but still enables the progress tab, and the series
    // ID is present for every type.
    for (const Caso& c : {Caso{"Grafico", "grafico", "grafico"}, Caso{"Tabela", "tabela", "tabela"}, Caso{"Card", "card", "card"},
                          Caso{"Progress", "", "progress"}}) {
        tipo(c.tipo);
        abreEditor(indicador_);
        const std::string html = comandos.list().back()["html"];
        const std::string marca = "\"aba\":\"" + std::string(c.aba) + "\"";
        EXPECT_NE(html.find(marca), std::string::npos) << c.tipo;
        EXPECT_NE(html.find("{\"aba\":\"" + std::string(c.habilitada) + "\""), std::string::npos) << c.tipo;
        EXPECT_NE(html.find("\"idSerie\":" + std::to_string(serie)), std::string::npos) << c.tipo;
    }
    // The last window opened was Progress, yet it still carries the first series' kind.
    EXPECT_NE(std::string(comandos.list().back()["html"]).find("\"tipoGrafico\":\"Linhas\""), std::string::npos);
}

TEST_F(EditorDeIndicador, ColoursAreStoredInTheirTextForms) {
    struct Caso {
        const char* tipo;
        const char* paleta;
        const char* cor;  // "" never clicked
        const char* coluna;
        const char* guardada;
    };
    // A chosen colour RRGGBB is stored as "$00BBGGRR": for example, EA4335 becomes $003543EA. Case
    // and a trailing space are accepted, since "9dd478 " gives $0078D49D. 808080 is stored under
    // its name, clGray, and a colour never chosen is stored as clBlack.
    const std::vector<Caso> casos = {
        {"Card", "topo", "", "CORTOPO_CARD", "clBlack"},
        {"Card", "topo", "808080", "CORTOPO_CARD", "clGray"},
        {"Card", "topo", "EA4335", "CORTOPO_CARD", "$003543EA"},
        {"Card", "topo", "9dd478 ", "CORTOPO_CARD", "$0078D49D"},
        {"Progress", "progress", "4682B4", "COR_PROGRESS", "$00B48246"},
        {"Progress", "progress", "", "COR_PROGRESS", "clBlack"},
    };
    for (const Caso& c : casos) {
        // Both colour columns are reset, so each case starts from no stored colour.
        database_->exec("UPDATE CADINDICADOR SET CORTOPO_CARD = NULL, COR_PROGRESS = NULL");
        tipo(c.tipo);
        web::Screen& editor = abreEditor(indicador_);
        if (*c.cor) envia(editor, "corEscolhida", {}, {{"paleta", c.paleta}, {"cor", c.cor}});
        envia(editor, "btnSalvarClick");
        EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"}) << c.cor;
        EXPECT_EQ(colunaIndicador(c.coluna), c.guardada) << c.paleta << " " << c.cor;
    }
    // A stored colour is what the picker holds when the window opens again.
    web::Screen& editor = abreEditor(indicador_);
    // The last case stored clBlack in COR_PROGRESS, and the reopened window's progress picker
    // holds 000000.
    EXPECT_NE(std::string(comandos.list().back()["html"]).find("\"progress\":\"000000\""), std::string::npos);
    // Each of these is refused, including 000000 and the empty string, and so is a palette the
    // window does not have.
    for (const char* fora : {"123456", "000000", "#EA43", ""})
        EXPECT_THROW(envia(editor, "corEscolhida", {}, {{"paleta", "topo"}, {"cor", fora}}), web::UserError) << fora;
    EXPECT_THROW(envia(editor, "corEscolhida", {}, {{"paleta", "fundo"}, {"cor", "EA4335"}}), web::UserError);
}

TEST_F(EditorDeIndicador, AChartSeriesKeepsItsKindAndColourWhenTheTypeBecomesACard) {
    tipo("Grafico");
    const long long a = item(indicador_, "VALOR", "S", 10, "Colunas");
    item(indicador_, "CLIENTE", "A", 10);
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(a)}});
    envia(editor, "tipoGraficoEscolhido", {}, {{"valor", "Linhas"}});
    envia(editor, "corEscolhida", {}, {{"paleta", "serie"}, {"cor", "808080"}});
    envia(editor, "btnSalvarClick");
    // The series' kind and colour are written to its own row.
    EXPECT_EQ(colunaItem(a, "TP_GRAFICO"), "Linhas");
    EXPECT_EQ(colunaItem(a, "COR_SERIE"), "clGray");

    // Changing to Card enables the card tab and the series but not the groupers, and it shows an
    // empty series kind. After the save, however, the row still holds "Linhas".
    altera(editor, "indicador", "TP_INDICADOR", "Card");
    const nlohmann::json estado = estadoEditor();
    EXPECT_EQ(estado["habilita"]["aba"], "card");
    EXPECT_FALSE(estado["habilita"]["agrupadores"]);
    EXPECT_TRUE(estado["habilita"]["series"]);
    EXPECT_EQ(estado["tipoGrafico"], "");
    envia(editor, "corEscolhida", {}, {{"paleta", "topo"}, {"cor", "EA4335"}});
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(colunaIndicador("TP_INDICADOR"), "Card");
    EXPECT_EQ(colunaIndicador("CORTOPO_CARD"), "$003543EA");
    EXPECT_EQ(colunaItem(a, "TP_GRAFICO"), "Linhas");
}

TEST_F(EditorDeIndicador, TheLegendIsTickedOnlyWhenTheTypeBecomesAChart) {
    tipo("Grafico");
    database_->exec("UPDATE CADINDICADOR SET GRAF_LEGEND = 0");
    const long long a = item(indicador_, "VALOR", "S", 10, "Colunas");
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(a)}});
    envia(editor, "btnSalvarClick");
    // While the type stays Grafico, a legend already turned off stays off.
    EXPECT_EQ(colunaIndicador("GRAF_LEGEND"), "0");  // a chart may keep its legend off

    // Moving to another type and back to Grafico turns the legend on in the state. The analyst can
    // still turn it off, and the 0 is then stored.
    altera(editor, "indicador", "TP_INDICADOR", "Tabela");
    altera(editor, "indicador", "TP_INDICADOR", "Grafico");
    EXPECT_EQ(estadoEditor()["indicador"]["GRAF_LEGEND"], "1");
    altera(editor, "indicador", "GRAF_LEGEND", "0");
    envia(editor, "serieClick", {}, {{"id", std::to_string(a)}});
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(colunaIndicador("GRAF_LEGEND"), "0");
}

TEST_F(EditorDeIndicador, GroupingOffUnticksTheGroupTotalAndEmptiesItsColumn) {
    database_->exec("UPDATE CADINDICADOR SET AGRUP_TABELA = 1, AGRUP_CAMPO_TABELA = 'REGIAO', TABELA_TOTAL_GRUPO = 1");
    web::Screen& editor = abreEditor(indicador_);
    // Turning grouping off disables the grouping-field choice. The save then stores 0 for the
    // group total and NULL for the grouping column as well.
    altera(editor, "indicador", "AGRUP_TABELA", "0");
    EXPECT_FALSE(estadoEditor()["habilita"]["campoAgrupamento"]);
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(colunaIndicador("AGRUP_TABELA"), "0");
    EXPECT_EQ(colunaIndicador("TABELA_TOTAL_GRUPO"), "0");
    EXPECT_EQ(colunaIndicador("AGRUP_CAMPO_TABELA"), "NULL");
}

TEST_F(EditorDeIndicador, AFailedSaveStopsAndKeepsWhatWasTyped) {
    const long long a = item(indicador_, "VALOR", "S", 10);
    database_->exec("UPDATE CADINDICADOR SET PAGINA_GRID = 1");
    web::Screen& editor = abreEditor(indicador_);
    altera(editor, "indicador", "PAGINA_GRID", "0");
    altera(editor, "serie", "ATIVA_MEMO", "1");
    database_->exec("CREATE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'recusado'; END $$");
    // The trigger makes the indicator row's update fail. The series option is not written, and the
    // window keeps the value typed.
    database_->exec("CREATE TRIGGER RECUSA BEFORE UPDATE ON CADINDICADOR FOR EACH ROW EXECUTE FUNCTION RECUSA()");
    envia(editor, "btnSalvarClick", {{"TXT_CARD", "Total"}});
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"});
    EXPECT_EQ(colunaItem(a, "ATIVA_MEMO"), "0");  // nothing after the failing step
    EXPECT_EQ(estadoEditor()["indicador"]["PAGINA_GRID"], "0");

    // The series row fails after the indicator row was written: neither is kept.
    database_->exec("DROP TRIGGER RECUSA ON CADINDICADOR");
    // This time the indicator row is written first and the series row fails. The indicator row
    // reads 1 again afterwards, so both are written in one unit.
    database_->exec("CREATE TRIGGER RECUSA BEFORE UPDATE ON CADINDICADOR_ITENS FOR EACH ROW EXECUTE FUNCTION RECUSA()");
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"});
    EXPECT_EQ(colunaIndicador("PAGINA_GRID"), "1");
    EXPECT_EQ(colunaItem(a, "ATIVA_MEMO"), "0");
    EXPECT_EQ(estadoEditor()["serie"]["ATIVA_MEMO"], "1");

    database_->exec("DROP TRIGGER RECUSA ON CADINDICADOR_ITENS");
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(colunaIndicador("PAGINA_GRID"), "0");
    EXPECT_EQ(colunaItem(a, "ATIVA_MEMO"), "1");
    // TXT_CARD was sent with the first failed save and was kept until this save stored it.
    EXPECT_EQ(colunaItem(a, "TXT_CARD"), "Total");  // typed before the failed saves

    // A chart whose series has no kind: nothing is stored until one is chosen.
    altera(editor, "indicador", "TP_INDICADOR", "Grafico");
    altera(editor, "serie", "CHART_SERIE_OPOSTA", "1");
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"});
    EXPECT_EQ(colunaIndicador("TP_INDICADOR"), "Tabela");
    EXPECT_EQ(colunaItem(a, "CHART_SERIE_OPOSTA"), "0");
    envia(editor, "tipoGraficoEscolhido", {}, {{"valor", "Area"}});
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(colunaIndicador("TP_INDICADOR"), "Grafico");
    EXPECT_EQ(colunaItem(a, "CHART_SERIE_OPOSTA"), "1");
    EXPECT_EQ(colunaItem(a, "TP_GRAFICO"), "Area");
}

TEST_F(EditorDeIndicador, SeriesOptionsAreWrittenWhenTheAnalystMovesToAnotherSeries) {
    // Card with two series, a at order 10 and b at order 20.
    tipo("Card");
    const long long a = item(indicador_, "VALOR", "S", 10);
    const long long b = item(indicador_, "QTD", "S", 20);
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(a)}});
    altera(editor, "serie", "ATIVA_TOTALIZADOR", "1");
    altera(editor, "serie", "TIPO_TOTALIZADOR", "Media");
    EXPECT_TRUE(estadoEditor()["habilita"]["tipoTotalizador"]);
    // Clicking b writes a's options, including TXT_CARD sent with the click, into a's row, and
    // makes b the series shown.
    envia(editor, "serieClick", {{"TXT_CARD", "Faturamento"}}, {{"id", std::to_string(b)}});
    EXPECT_EQ(colunaItem(a, "TXT_CARD"), "Faturamento");
    EXPECT_EQ(colunaItem(a, "TIPO_TOTALIZADOR"), "Media");
    EXPECT_EQ(colunaItem(a, "ATIVA_TOTALIZADOR"), "1");
    EXPECT_EQ(estadoEditor()["idSerie"], b);

    // Unticking the column total empties its kind.
    envia(editor, "serieClick", {}, {{"id", std::to_string(a)}});
    // Unticking the total empties its kind in the state. Moving away then stores NULL in a's row.
    altera(editor, "serie", "ATIVA_TOTALIZADOR", "0");
    EXPECT_EQ(estadoEditor()["serie"]["TIPO_TOTALIZADOR"], "");
    envia(editor, "serieClick", {}, {{"id", std::to_string(b)}});
    EXPECT_EQ(colunaItem(a, "TIPO_TOTALIZADOR"), "NULL");
}

TEST_F(EditorDeIndicador, RefusesChoicesTheWindowDidNotOffer) {
    // "alheia" is a series of another indicator. Events that name it must be refused as if it were
    // unknown.
    const long long outro = novoIndicador("Outro", "Tabela");
    const long long alheia = item(outro, "VALOR", "S", 10);
    item(indicador_, "VALOR", "S", 10);
    web::Screen& editor = abreEditor(indicador_);
    struct Caso {
        const char* evento;
        nlohmann::json params;
    };
    // Each event carries a value, column, target or ID that the window did not offer: an unknown
    // type or chart kind, a legend value of 2, a missing drill-down target, a field outside the
    // query, a column outside those the window edits, an unknown target, a series ID that is not a
    // plain number, and another indicator's item.
    const std::vector<Caso> casos = {
        {"campoAlterado", {{"alvo", "indicador"}, {"coluna", "TP_INDICADOR"}, {"valor", "Pizza"}}},
        {"campoAlterado", {{"alvo", "indicador"}, {"coluna", "GRAF_LEGEND"}, {"valor", "2"}}},
        {"campoAlterado", {{"alvo", "indicador"}, {"coluna", "ID_IND_DRILLDOWN"}, {"valor", "999999999"}}},
        {"campoAlterado", {{"alvo", "indicador"}, {"coluna", "AGRUP_CAMPO_TABELA"}, {"valor", "SENHA"}}},
        {"campoAlterado", {{"alvo", "indicador"}, {"coluna", "DESCRICAO"}, {"valor", "x"}}},
        {"campoAlterado", {{"alvo", "serie"}, {"coluna", "TIPO_TOTALIZADOR"}, {"valor", "Maximo"}}},
        {"campoAlterado", {{"alvo", "serie"}, {"coluna", "CAMPO"}, {"valor", "SENHA"}}},
        {"campoAlterado", {{"alvo", "CADINDICADOR"}, {"coluna", "DRILLDOWN"}, {"valor", "1"}}},
        {"tipoGraficoEscolhido", {{"valor", "Radar"}}},
        {"serieClick", {{"id", std::to_string(alheia)}}},
        {"serieClick", {{"id", "1 OR 1=1"}}},
        {"camposSoltos", {{"alvo", "series"}, {"campos", {"VALOR", "SENHA"}}}},
        {"excluirItem", {{"id", std::to_string(alheia)}}},
    };
    for (const Caso& c : casos) EXPECT_THROW(envia(editor, c.evento, {}, c.params), web::UserError) << c.params.dump();
    // The indicator is Tabela, so an image for the card tab is refused.
    EXPECT_THROW(enviaArquivo(editor, "enviaImagem", "a.png", "\x89PNG\r\n\x1a\n", {{"alvo", "card"}}), web::UserError);  // the card tab is off
    // After all the refused events, the indicator still has its one series, and the other
    // indicator's item still exists.
    EXPECT_EQ(itens(indicador_, "SERIE"), Textos{"VALOR 10"});
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CADINDICADOR_ITENS WHERE ID = " + std::to_string(alheia)), "1");
    // An indicator and a query field that the window does offer are accepted. An exception here
    // would fail the test.
    altera(editor, "indicador", "ID_IND_DRILLDOWN", std::to_string(outro));
    altera(editor, "indicador", "AGRUP_CAMPO_TABELA", "REGIAO");  // offered values pass
}

}  // namespace
}  // namespace vbi::test

namespace vbi::test {
namespace {

// The preview's drill-down opens with no dashboard and no filters: only the clicked value reaches the detail.
TEST_F(EditorIndicador, APreviewClickDrillsDownWithoutADashboardOrFilters) {
    // The doubled quotes are SQL escapes, so the query returns a single row: CLIENTE 'Ana', VALOR
    // 10.
    database_->exec("UPDATE CADCONSULTA SET QUERY = 'SELECT ''Ana'' AS CLIENTE, 10 AS VALOR FROM DUAL' WHERE ID = " +
                    std::to_string(consulta_));
    const long long alvo = novoIndicador("Detalhe do cliente", "Card");
    // CLIENTE is both the grouper and the first series, so cell (0, 0) of the preview holds "Ana".
    item(indicador_, "CLIENTE", "A", 10);
    item(indicador_, "CLIENTE", "S", 10);
    item(indicador_, "VALOR", "S", 20);
    database_->exec("UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = " + std::to_string(alvo) + " WHERE ID = " +
                    std::to_string(indicador_));
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "btnVisualizarClick");
    std::string widget;
    // The last widget initialised belongs to the preview, and its ID addresses the click.
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "widget" && c["op"] == "init") widget = c["id"];
    ASSERT_FALSE(widget.empty());
    // A click on row 0, column 0 puts the field name and the clicked value into the session. The
    // dashboard is left empty and the filter is "[]", and the source is the edited indicator.
    envia(editor, "widget", {}, {{"widget", widget}, {"evento", "clique"}, {"linha", "0"}, {"coluna", "0"}});
    const web::SessionValues& v = session_->values;
    EXPECT_EQ(v.NomeParamDetalhe, "CLIENTE");
    EXPECT_EQ(v.ParamFiltroDetalhe, "Ana");
    EXPECT_EQ(v.IDDashboardDetalhe, "");
    EXPECT_EQ(v.FiltroDetalhe, "[]");
    EXPECT_EQ(v.IDIndicadorDetalhe, std::to_string(indicador_));
}

}  // namespace
}  // namespace vbi::test
