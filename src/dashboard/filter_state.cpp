/*
 * Brings a page's filter state into an indicator query. `aplicaEstado` starts from the query's
 * original SQL and writes literal-only real-time texts into its string literals. Next it empties
 * every macro found and sets those with a matching macro member. Last it binds each parameter of
 * the expanded SQL from a matching parameter member, typed by TIPO_FILTRO. The helpers build a
 * macro's value from CODIGO's slot, and `estadoJson` serialises the state.
 */
#include "dashboard/filter_state.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/compiler_warnings.hpp"
#include "dashboard/filter_clock.hpp"
#include "database/sql_scanner.hpp"
#include "web/errors.hpp"

namespace vbi::dashboard {
namespace {

// A marker followed by one of these characters is part of a longer name, so "&CLI" inside
// "&CLIENTE" is not a match.
bool caractereDeNome(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// The name of a marker as the analyst wrote it (the scanner answers it in upper case).
std::string nomeEscrito(std::string_view sql, const db::SqlMarker& marcador) {
    // Skips the marker's first character and copies the rest from the query text itself, keeping
    // the analyst's case.
    return std::string(sql.substr(marcador.offset + 1, marcador.length - 1));
}

// Takes the first member with this exact name and kind. Literal-only members are skipped, because
// their text was already written into the SQL.
const MembroFiltro* membro(const EstadoFiltros& estado, const std::string& nome, bool macro) {
    for (const MembroFiltro& m : estado)
        if (m.nome == nome && m.ehMacro() == macro && !m.soEmLiteral) return &m;
    return nullptr;
}

// A number as a filter holds it: decimal comma, perhaps a thousands point,
// perhaps in double quotes.
db::SqlValue numero(std::string texto) {
    std::erase(texto, '"');
    if (texto.empty()) return db::SqlValue::number(0);
    // Example: "\"1.234,5\"" loses its quotes, then its point, and its comma becomes a point,
    // giving "1234.5" = 1234.5. Without a comma, "1.5" keeps its point as the decimal sign.
    if (texto.find(',') != std::string::npos) {
        std::erase(texto, '.');
        std::replace(texto.begin(), texto.end(), ',', '.');
    }
    char* fim = nullptr;
    const double valor = std::strtod(texto.c_str(), &fim);
    // The whole text must parse: "12a" stops before its end and throws, and a text with no digits
    // stops at its start and throws.
    if (fim == texto.c_str() || *fim != '\0')
        throw web::UserError("Erro na rotina de filtros: '" + texto + "' não é um número");
    return db::SqlValue::number(valor);
}

db::SqlValue valorParametro(const MembroFiltro& m) {
    // A NUMERO parameter is always bound as a number, so an empty value binds 0, never NULL.
    if (m.tipoFiltro == "NUMERO") return numero(m.valor);
    // An empty text is NULL, as the queries were written for.
    if (m.valor.empty() || (m.tipoFiltro == "DATA" && dataVazia(m.valor))) return db::SqlValue::null();
    return db::SqlValue::text(m.valor);
}

}  // namespace

// Example: "X IN {LISTA}" gives "{LISTA}". A "{" with no "}" after it gives an empty text, and
// CODIGO is then left unchanged.
std::string slotDoCodigo(std::string_view codigo) {
    const size_t abre = codigo.find('{');
    if (abre == std::string_view::npos) return {};
    const size_t fecha = codigo.find('}', abre);
    if (fecha == std::string_view::npos) return {};
    return std::string(codigo.substr(abre, fecha - abre + 1));
}

std::string preencheSlot(std::string_view codigo, std::string_view valor) {
    const std::string slot = slotDoCodigo(codigo);
    std::string out(codigo);
    if (slot.empty()) return out;
    // The search resumes after the inserted value, so a value that contains the slot text is not
    // replaced again. Example: "A={V} OR B={V}" with "'x'" gives "A='x' OR B='x'".
    for (size_t pos = out.find(slot); pos != std::string::npos; pos = out.find(slot, pos + valor.size()))
        out.replace(pos, slot.size(), valor);
    return out;
}

std::string substituiEmLiterais(std::string_view sql, std::string_view nome, std::string_view texto) {
    VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
    const std::string marca = "&" + std::string(nome);
    VBI_GCC12_RESTRICT_END
    std::string out;
    out.reserve(sql.size());
    size_t inicio = 0;
    // Code segments are copied unchanged. `inicio` tracks where each segment starts in `sql`, so
    // the character just before a literal's opening quote can be checked.
    for (const db::SqlSegment& seg : db::splitSql(sql)) {
        const std::string_view t = seg.text;
        // Only a non-code segment starting with a quote is a string literal; other non-code
        // segments are copied as they are.
        const bool literal = !seg.code && t.front() == '\'';
        // In an E'...' string a backslash escapes the next character: there it is doubled too.
        const bool comEscape = literal && inicio > 0 && (sql[inicio - 1] == 'E' || sql[inicio - 1] == 'e');
        inicio += t.size();
        if (!literal) { out.append(t); continue; }
        size_t feito = 0;
        for (size_t pos = t.find(marca); pos != std::string_view::npos; pos = t.find(marca, pos + 1)) {
            const size_t fim = pos + marca.size();
            // A longer name, not this macro: the search goes on from the next character.
            if (fim < t.size() && caractereDeNome(t[fim])) continue;
            out.append(t.substr(feito, pos - feito));
            for (char c : texto) {
                // Example: nome "CLI", texto "O'Brien", literal '&CLI' becomes 'O''Brien'.
                if (c == '\'' || (comEscape && c == '\\')) out += c;
                out += c;
            }
            feito = fim;
            // The loop's "pos + 1" then resumes just after the replaced mark.
            pos = fim - 1;
        }
        out.append(t.substr(feito));
    }
    return out;
}

void aplicaEstado(const EstadoFiltros& estado, widgets::QueryIndicador& indicador) {
    db::Query& query = indicador.query();
    // Every call starts from the original SQL, so values from an earlier state do not remain.
    std::string sql = indicador.sqlOriginal();
    for (const MembroFiltro& m : estado)
        if (m.ehMacro() && m.soEmLiteral) sql = substituiEmLiterais(sql, m.nome, m.valor);
    query.setSql(sql);

    const std::vector<db::SqlMarker> macros = db::findMacros(sql);
    // All macros are emptied first, so a macro with no member in the state expands to nothing.
    for (const db::SqlMarker& marcador : macros) query.macro(marcador.name, "");
    for (const db::SqlMarker& marcador : macros) {
        const std::string nome = nomeEscrito(sql, marcador);
        if (const MembroFiltro* m = membro(estado, nome, true))
            query.macro(nome, dataVazia(m->valor) ? std::string() : m->valor);
    }

    // Parameters are looked for after expansion, so those brought in by a macro's value are bound
    // too.
    const std::string expandido = query.expandedSql();
    for (const db::SqlMarker& marcador : db::findParameters(expandido)) {
        const std::string nome = nomeEscrito(expandido, marcador);
        if (const MembroFiltro* m = membro(estado, nome, false)) query.param(nome, valorParametro(*m));
    }
}

std::string estadoJson(const EstadoFiltros& estado) {
    nlohmann::ordered_json membros = nlohmann::ordered_json::array();
    for (const MembroFiltro& m : estado) {
        nlohmann::ordered_json item;
        item["NOME"] = m.nome;
        item["VALOR"] = m.valor;
        item["TIPO_FILTRO"] = m.tipoFiltro;
        item["VISIVEL"] = m.visivel;
        item["TP_MACRO_PARAM"] = m.tpMacroParam;
        membros.push_back(std::move(item));
    }
    // Written on one line, without ASCII escaping, with invalid UTF-8 replaced instead of raising
    // an exception.
    return membros.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vbi::dashboard
