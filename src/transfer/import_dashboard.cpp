/*
 * Writes the objects of a dashboard file to the database inside one transaction. tabelas() names,
 * parents first, the tables read and, for each column, how its text becomes an SQL value.
 * importaPainel walks those tables in that order and hands each object to Importacao. A non-zero
 * IDEXPORTA updates the row with that ID in place and keeps references as written. Zero inserts a
 * copy under a new ID, records the old-to-new pair in traducoes_ so later rows' references are
 * translated, and for most tables also records it in IMPORTADASH. concluiCopia then fixes
 * drill-down targets, and importaPainel gives the importing user the new dashboard's menu entry.
 */
#include "transfer/import_dashboard.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "base/compiler_warnings.hpp"
#include "common/parameters.hpp"
#include "database/dialect.hpp"
#include "database/error.hpp"
#include "navigation/menu.hpp"

namespace vbi::transfer {

namespace {

// This is how a column's text becomes a value: Texto as it is, ZeroSeVazio with empty as "0",
// Numero with decimal commas as points, and Traduzida as a reference rewritten to the copy's ID
// when copying.
enum class Forma { Texto, ZeroSeVazio, Numero, Traduzida };

struct Coluna {
    std::string nome;
    Forma forma = Forma::Texto;
    std::string pai;  // the table a translated reference points into
};

struct Tabela {
    std::string nome;
    std::vector<Coluna> colunas;  // written in both modes, besides ID and IDEXPORTA
    // Only IND_ITENS_PARAM sets this to false.
    bool mapeia = true;           // copies get an IMPORTADASH row
};

// These are short builders for the lists below: t makes a translated reference into pai, z a
// zero-if-empty column, n a number and v plain text.
Coluna t(std::string nome, std::string pai) { return {std::move(nome), Forma::Traduzida, std::move(pai)}; }
Coluna z(std::string nome) { return {std::move(nome), Forma::ZeroSeVazio, {}}; }
Coluna n(std::string nome) { return {std::move(nome), Forma::Numero, {}}; }
Coluna v(std::string nome) { return {std::move(nome), Forma::Texto, {}}; }

// Parents before the rows that refer to them.
const std::vector<Tabela>& tabelas() {
    // A translated reference finds its target only when the parent table came earlier, so
    // DASHINDICADOR, which points at dashboards, indicators and filters, comes last.
    // ID_IND_DRILLDOWN is plain text because its target is in the same table and may come later;
    // concluiCopia translates it afterwards.
    static const std::vector<Tabela> lista = {
        {"CADCATEGORIA", {v("DESCRICAO")}},
        {"CADDASHBOARD", {v("DESCRICAO"), t("ID_CATEGORIA", "CADCATEGORIA"), v("TIMER")}},
        {"CADCONSULTA", {v("DESCRICAO"), v("QUERY"), t("ID_CATEGORIA", "CADCATEGORIA"), v("FILTRO")}},
        {"CONSULTACAMPO",
         {t("ID_CONSULTA", "CADCONSULTA"), v("CAMPO"), v("DESC_CAMPO"), v("TIPO_CAMPO"), v("ID_ORDENACAO")}},
        {"CADINDICADOR",
         {v("DESCRICAO"), v("TP_INDICADOR"), t("ID_CONSULTA", "CADCONSULTA"), t("ID_CATEGORIA", "CADCATEGORIA"),
          v("CORTOPO_CARD"), v("IMG_CARD"), v("GRAF_LEGEND"), z("DRILLDOWN"), v("ID_IND_DRILLDOWN"),
          z("LABEL_PERCENT"), z("ANIMA_PROGRESS"), v("COR_PROGRESS"), v("AGRUP_CAMPO_TABELA"), v("AGRUP_TABELA"),
          v("PAGINA_GRID"), v("TABELA_TOTAL_GERAL"), v("TABELA_TOTAL_GRUPO")}},
        {"CADINDICADOR_ITENS",
         {t("ID_INDICADOR", "CADINDICADOR"), v("CAMPO"), v("SERIE"), v("AGRUPADOR"), v("TXT_CARD"), v("TP_GRAFICO"),
          v("COR_SERIE"), v("ATIVA_TOTALIZADOR"), v("TIPO_TOTALIZADOR"), v("ATIVA_FILTRO_TABELA"),
          v("CHART_SERIE_OPOSTA"), v("TXT_PROGRESS"), z("ATIVA_MEMO"), v("ID_ORDENACAO")}},
        {"IND_ITENS_PARAM",
         {t("ID_IND_ITENS", "CADINDICADOR_ITENS"), v("TIPO"), v("NEGRITO"), v("COR_FAIXA"), v("IMG_FAIXA"),
          n("VALOR_INI"), n("VALOR_FIM"), v("TXT_IGUAL")},
         false},
        {"DASHFILTROS",
         {v("MACRO"), t("ID_CONSULTA", "CADCONSULTA"), t("ID_DASHBOARD", "CADDASHBOARD"), v("CODIGO"),
          v("MULTISELECAO"), v("TIPO_FILTRO"), v("VALOR_PADRAO"), v("DESC_MACRO"), v("TP_MACRO_PARAM"), v("VISIVEL"),
          v("VLR_PADRAO_DATA"), v("ID_ORDENACAO"), v("REALTIME"), v("TIPO_REALTIME")}},
        // ID_INDICADOR: a filter's ID when IND_FILTRO is "1", an indicator's otherwise.
        {"DASHINDICADOR",
         {t("ID_DASHBOARD", "CADDASHBOARD"), t("ID_INDICADOR", "CADINDICADOR"), v("TOP"), v("LEFT"), v("LARGURA"),
          v("ALTURA"), v("IND_FILTRO")}},
    };
    return lista;
}

class ErroArquivo : public std::runtime_error {
public:
    ErroArquivo() : std::runtime_error("Erro na abertura do arquivo !") {}
};

// A member's text; absent (an older file) reads as empty. Every value of a file is a string.
std::string membro(const nlohmann::json& objeto, const std::string& nome) {
    // A number or null in place of a string rejects the whole file.
    const auto it = objeto.find(nome);
    if (it == objeto.end()) return {};
    if (!it->is_string()) throw ErroArquivo();
    return it->get<std::string>();
}

// Every double quote is dropped first, so a value written with its own quotes inside the string
// still reads as a number. Empty text gives 0; trailing text such as "4x", or a value beyond long
// long, rejects the file.
long long inteiro(const std::string& texto) {
    std::string limpo;
    for (char c : texto)
        if (c != '"') limpo += c;
    if (limpo.empty()) return 0;
    std::size_t usados = 0;
    long long valor = 0;
    try {
        valor = std::stoll(limpo, &usados);
    } catch (const std::exception&) {
        throw ErroArquivo();
    }
    if (usados != limpo.size()) throw ErroArquivo();
    return valor;
}

db::SqlValue valorSql(std::string texto, Forma forma) {
    if (forma == Forma::ZeroSeVazio && texto.empty()) return db::SqlValue::text("0");
    if (texto.empty()) return db::SqlValue::null();  // '' is no number to PostgreSQL
    // Only Numero columns swap commas: "1,5" is sent as "1.5", still as text.
    if (forma == Forma::Numero)
        for (char& c : texto)
            if (c == ',') c = '.';
    return db::SqlValue::text(std::move(texto));
}

std::string erro(const std::string& tabela, const std::string& passo, const std::exception& e) {
    // This gives, for example, CADINDICADOR INSERT Erro: '...' with the caught exception's text
    // inside the quotes.
    return tabela + " " + passo + " Erro: '" + e.what() + "'";
}

class Importacao {
public:
    Importacao(db::Executor& tx, const std::string& usuario, const std::string& novoNome)
        : tx_(tx), usuario_(usuario), novoNome_(novoNome) {}

    void objeto(const Tabela& tabela, const nlohmann::json& o) {
        if (!o.is_object()) throw ErroArquivo();
        // A missing IDEXPORTA reads as 0, so an older file without it is copied.
        const long long idExporta = inteiro(membro(o, "IDEXPORTA"));
        if (idExporta != 0) atualiza(tabela, o, idExporta);
        else copia(tabela, o);
    }

    void concluiCopia() {
        // These are the file's indicator IDs mapped to their copies; the map is empty when nothing
        // was copied.
        const auto& indicadores = traducoes_["CADINDICADOR"];
        // Copies pointing at an indicator of the file now point at its copy;
        // a target the file did not carry would name an unrelated indicator here.
        for (const auto& [origem, destino] : indicadores) {
            (void)origem;
            db::Query q("SELECT ID_IND_DRILLDOWN FROM CADINDICADOR WHERE ID = :ID");
            q.param("ID", db::SqlValue::integer(destino));
            const auto rs = tx_.open(q);
            // A copy with no drill-down target needs no change.
            if (rs.empty() || rs.front()[0].isNull()) continue;
            // The copy still holds the file's ID, which was written untranslated. Example:
            // indicators 10 and 11 are copied as 500 and 501, and 10 drills down to 11; row 500
            // holds 11 and is set to 501.
            const auto alvo = indicadores.find(rs.front()[0].asInt());
            db::Query u("UPDATE CADINDICADOR SET ID_IND_DRILLDOWN = :ALVO WHERE ID = :ID");
            u.param("ALVO", alvo == indicadores.end() ? db::SqlValue::null() : db::SqlValue::integer(alvo->second));
            u.param("ID", db::SqlValue::integer(destino));
            try {
                tx_.execute(u);
            } catch (const std::exception& e) {
                throw std::runtime_error(std::string("INDICADOR DRILLDOWN UPDATE Erro: '") + e.what() + "'");
            }
        }
    }

    // Filled while objects are written, and copied out by importaPainel at the end.
    ResultadoImportacao resultado;

private:
    db::SqlValue valorColuna(const Tabela& tabela, const Coluna& c, const nlohmann::json& o, bool traduz) {
        const std::string texto = membro(o, c.nome);
        // The new name replaces the dashboard's description only when copying; an update keeps the
        // file's description.
        if (tabela.nome == "CADDASHBOARD" && c.nome == "DESCRICAO" && traduz && !novoNome_.empty())
            return db::SqlValue::text(novoNome_);
        // In update mode the IDs are the same on both sides, so references are written as the file
        // has them.
        if (c.forma != Forma::Traduzida || !traduz) return valorSql(texto, c.forma);
        if (texto.empty()) return db::SqlValue::null();
        std::string pai = c.pai;
        // IND_FILTRO "1" makes ID_INDICADOR a filter ID. DASHFILTROS comes before DASHINDICADOR in
        // tabelas(), so its copies are already mapped.
        if (tabela.nome == "DASHINDICADOR" && c.nome == "ID_INDICADOR" && membro(o, "IND_FILTRO") == "1") pai = "DASHFILTROS";
        const auto& mapa = traducoes_[pai];
        const auto it = mapa.find(inteiro(texto));
        // A reference to an object the file did not carry, or one not yet copied, becomes NULL.
        return it == mapa.end() ? db::SqlValue::null() : db::SqlValue::integer(it->second);
    }

    void atualiza(const Tabela& tabela, const nlohmann::json& o, long long id) {
        const std::string rotulo = tabela.nome + " " + std::to_string(id);
        // The row is read first to check that it exists and to keep its old description for the
        // report.
        db::Query busca("SELECT * FROM " + tabela.nome + " WHERE ID = :ID");
        busca.param("ID", db::SqlValue::integer(id));
        std::string antes;
        try {
            const auto rs = tx_.open(busca);
            // A missing target row is reported and skipped; nothing is inserted in its place.
            if (rs.empty()) {
                resultado.relato.push_back(rotulo + ": não encontrado, não atualizado");
                return;
            }
            if (rs.columnIndex("DESCRICAO") >= 0) antes = rs.front()["DESCRICAO"].str();
        } catch (const std::exception& e) {
            throw std::runtime_error(erro(tabela.nome, tabela.nome == "DASHFILTROS" ? "UPDATES" : "UPDATE", e));
        }
        std::string sql = " UPDATE " + tabela.nome + "  SET ";
        db::Query q;
        // Each column gets one placeholder, V0, V1 and so on, bound in the same order below; ID
        // and IDEXPORTA are not written.
        for (std::size_t i = 0; i < tabela.colunas.size(); ++i) {
            const auto& c = tabela.colunas[i];
            sql += (i ? ", " : "") + db::dialect::columnName(c.nome) + " = :V" + std::to_string(i);
        }
        q.setSql(sql + " WHERE ID = :ID");
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        for (std::size_t i = 0; i < tabela.colunas.size(); ++i)
            q.param("V" + std::to_string(i), valorColuna(tabela, tabela.colunas[i], o, false));
        VBI_GCC12_RESTRICT_END
        q.param("ID", db::SqlValue::integer(id));
        try {
            tx_.execute(q);
        } catch (const std::exception& e) {
            throw std::runtime_error(erro(tabela.nome, tabela.nome == "DASHFILTROS" ? "UPDATES" : "UPDATE", e));
        }
        // A report line reads, for example, CADCATEGORIA 3: atualizado ("Old" para "New"); the
        // part in brackets appears only when the description changed to a non-empty one.
        const std::string depois = membro(o, "DESCRICAO");
        resultado.relato.push_back(rotulo + ": atualizado" +
                                   (antes != depois && !depois.empty() ? " (\"" + antes + "\" para \"" + depois + "\")" : ""));
        if (tabela.nome == "CADDASHBOARD") {
            resultado.idDashboard = id;
            resultado.nomeDashboard = depois;
            // The dashboard's menu option is written with the file's description, inside this
            // transaction.
            nav::gravaOpcaoDashboardNaTransacao(tx_, depois, std::to_string(id));
        }
    }

    void copia(const Tabela& tabela, const nlohmann::json& o) {
        const long long origem = inteiro(membro(o, "ID"));
        auto& mapa = traducoes_[tabela.nome];
        // The repeated object's own values are ignored.
        if (mapa.count(origem)) return;  // a file that repeats an object: one copy
        // This is checked before a new ID is taken, so a skipped place uses no ID.
        if (tabela.nome == "DASHINDICADOR" && lugarSemCartao(tabela, o, origem)) return;
        const long long novo = proximoID(tx_);
        // The pair is recorded before the insert so that later rows translate to it; a failed
        // insert throws out of the import.
        mapa[origem] = novo;

        std::string colunas = "ID", valores = ":ID";
        for (std::size_t i = 0; i < tabela.colunas.size(); ++i) {
            colunas += ", " + db::dialect::columnName(tabela.colunas[i].nome);
            valores += ", :V" + std::to_string(i);
        }
        // Copies are inserted with IDEXPORTA 0.
        db::Query q(" INSERT INTO " + tabela.nome + " (" + colunas + ", IDEXPORTA) VALUES (" + valores + ", 0)");
        q.param("ID", db::SqlValue::integer(novo));
        for (std::size_t i = 0; i < tabela.colunas.size(); ++i)
            q.param("V" + std::to_string(i), valorColuna(tabela, tabela.colunas[i], o, true));
        try {
            tx_.execute(q);
        } catch (const std::exception& e) {
            throw std::runtime_error(erro(tabela.nome, "INSERT", e));
        }
        // IMPORTADASH keeps this user's pairs; IND_ITENS_PARAM rows are not recorded there.
        if (tabela.mapeia) registra(tabela, o, origem, novo);
        if (tabela.nome == "CADDASHBOARD") {
            resultado.criou = true;
            resultado.idDashboard = novo;
            // The reported name is the new name when one was given, and the file's description
            // otherwise.
            resultado.nomeDashboard = novoNome_.empty() ? membro(o, "DESCRICAO") : novoNome_;
        }
    }

    // An older file may hold the place of a card whose filter row or indicator
    // was deleted before the export: it has nothing to point at here, so it
    // is left out and the report says so.
    bool lugarSemCartao(const Tabela& tabela, const nlohmann::json& o, long long origem) {
        // This is called only for DASHINDICADOR, whose column list has ID_INDICADOR, so the
        // iterator is valid.
        const auto coluna = std::find_if(tabela.colunas.begin(), tabela.colunas.end(),
                                         [](const Coluna& c) { return c.nome == "ID_INDICADOR"; });
        // NULL here means there is no translation, either for an empty reference or for a card the
        // file did not carry.
        if (!valorColuna(tabela, *coluna, o, true).isNull()) return false;
        const bool filtro = membro(o, "IND_FILTRO") == "1";
        resultado.relato.push_back(tabela.nome + " " + std::to_string(origem) + ": " + (filtro ? "filtro " : "indicador ") +
                                   membro(o, "ID_INDICADOR") + " ausente do arquivo, não importado");
        return true;
    }

    void registra(const Tabela& tabela, const nlohmann::json& o, long long origem, long long novo) {
        // Besides the pair, the file's own parent references are stored untranslated, as NULL when
        // the object has no such member.
        db::Query q(" INSERT INTO IMPORTADASH (ID, SEQ_PLA_USUARIO, NOME_TABELA, ID_ORIGEM, ID_DESTINO,"
                    " ID_DASHBOARD_ORI, ID_CATEGORIA_ORI, ID_INDICADOR_ORI, ID_CONSULTA_ORI)"
                    " VALUES (:ID, :USUARIO, :TABELA, :ORIGEM, :DESTINO, :DASHBOARD, :CATEGORIA, :INDICADOR, :CONSULTA)");
        q.param("USUARIO", db::SqlValue::text(usuario_)).param("TABELA", db::SqlValue::text(tabela.nome));
        q.param("ORIGEM", db::SqlValue::integer(origem)).param("DESTINO", db::SqlValue::integer(novo));
        const auto pai = [&](const char* coluna) {
            const std::string texto = membro(o, coluna);
            return texto.empty() ? db::SqlValue::null() : db::SqlValue::integer(inteiro(texto));
        };
        q.param("DASHBOARD", pai("ID_DASHBOARD")).param("CATEGORIA", pai("ID_CATEGORIA"));
        q.param("INDICADOR", pai("ID_INDICADOR")).param("CONSULTA", pai("ID_CONSULTA"));
        try {
            // The new ID is fetched inside the try, so a failure there also gets the IMPORTADASH
            // label.
            q.param("ID", db::SqlValue::integer(proximoID(tx_)));
            tx_.execute(q);
        } catch (const std::exception& e) {
            throw std::runtime_error(erro(tabela.nome, "INSERT IMPORTADASH", e));
        }
    }

    db::Executor& tx_;
    std::string usuario_;
    std::string novoNome_;
    std::map<std::string, std::map<long long, long long>> traducoes_;
};

}  // namespace

ResultadoImportacao importaPainel(db::Database& db, const std::string& usuario, const std::string& texto,
                                  const std::string& novoNome) {
    // Parsing does not throw; a discarded or non-object result gives the same file error as any
    // other.
    const nlohmann::json raiz = nlohmann::json::parse(texto, nullptr, false);
    if (raiz.is_discarded() || !raiz.is_object()) throw ErroArquivo();
    ResultadoImportacao resultado;
    db.transaction([&](db::Executor& tx) {
        // Two imports by one user, on any server process, take turns: each
        // reads back the translation rows it wrote.
        db::Query trava("SELECT pg_advisory_xact_lock(hashtext('IMPORTADASH'), hashtext(:USUARIO))");
        trava.text("USUARIO", usuario);
        // The lock lasts until the transaction ends and is keyed on a hash of the user's name.
        tx.open(trava);
        // This user's earlier mappings are removed, so IMPORTADASH holds only this import's pairs.
        db::Query limpa(" DELETE FROM IMPORTADASH WHERE SEQ_PLA_USUARIO = :USUARIO");
        limpa.text("USUARIO", usuario);
        try {
            tx.execute(limpa);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("DELETE IMPORTADASH Erro: '") + e.what() + "'");
        }
        Importacao importacao(tx, usuario, novoNome);
        for (const auto& tabela : tabelas()) {
            // The dashboard is the file's root object itself, not a list.
            if (tabela.nome == "CADDASHBOARD") {
                importacao.objeto(tabela, raiz);
                continue;
            }
            const auto it = raiz.find(tabela.nome);
            // A list missing from the file is skipped, as an older file may lack one.
            if (it == raiz.end()) continue;
            if (!it->is_array()) throw ErroArquivo();
            for (const auto& o : *it) importacao.objeto(tabela, o);
        }
        // This runs after every table, when all indicator copies have their IDs.
        importacao.concluiCopia();
        auto& r = importacao.resultado;
        // Only a copy needs this; an updated dashboard already got its option in atualiza.
        if (r.criou) {
            nav::gravaOpcaoDashboardNaTransacao(tx, r.nomeDashboard, std::to_string(r.idDashboard));
            // The importing user sees the new dashboard at once.
            db::Query concede(
                "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO)"
                " SELECT :ID, MO.ID, CAST(:USUARIO AS VARCHAR(100)) FROM MENU_OPCOES MO WHERE MO.ID_MENU = 1 AND MO.ID_DASHBOARD = :DASHBOARD"
                " AND NOT EXISTS (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = MO.ID AND MI.SEQ_PLA_USUARIO = :USUARIO)");
            // Menu 1's option for the new dashboard gets an item for this user unless one already
            // exists.
            concede.param("ID", db::SqlValue::integer(proximoID(tx))).text("USUARIO", usuario);
            concede.param("DASHBOARD", db::SqlValue::integer(r.idDashboard));
            tx.execute(concede);
        }
        // The result is copied out inside the transaction function so the caller has it on return.
        resultado = r;
    });
    return resultado;
}

}  // namespace vbi::transfer
