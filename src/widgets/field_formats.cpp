/*
 * Turns a catalogue field's TIPO_CAMPO into a display format and writes database values in that
 * format. formatosDaConsulta reads the CAMPO and TIPO_CAMPO pairs of one catalogue query and maps
 * each field name to the format formatoDoTipo gives it. acrescentaValorExibido takes one value and
 * its format. It applies a date or rounded-number form only when the column's kind fits, and
 * otherwise writes textoCampo's text. valorExibido does the same into a fresh string.
 */
#include "widgets/field_formats.hpp"

#include <chrono>
#include <fmt/format.h>

#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"

namespace vbi::widgets {

FormatoCampo formatoDoTipo(std::string_view tipoCampo) {
    // The type is compared after upper-casing, so "data", "Data" and "DATA" all give Data.
    const std::string tipo = maiusculas(tipoCampo);
    if (tipo == "DATA") return FormatoCampo::Data;
    if (tipo == "NUMERO") return FormatoCampo::Numero;
    if (tipo == "INTEIRO") return FormatoCampo::Inteiro;
    return FormatoCampo::Nenhum;
}

FormatosConsulta formatosDaConsulta(db::Executor& db, const std::string& idConsulta) {
    db::Query query("SELECT CAMPO, TIPO_CAMPO FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID ORDER BY ID");
    query.text("ID", idConsulta);
    FormatosConsulta formatos;
    // std::map::emplace keeps the first entry for a repeated CAMPO, and rows come in ID order, so
    // the field row with the lowest ID decides the format.
    for (const db::Row row : db.open(query)) formatos.emplace(row["CAMPO"].str(), formatoDoTipo(row["TIPO_CAMPO"].view()));
    return formatos;
}

namespace {

// "2025-03-05" (and a time after it) as "05/03/2025"; false for another form.
bool acrescentaDataIso(std::string& out, std::string_view iso) {
    auto digito = [&](size_t i) { return iso[i] >= '0' && iso[i] <= '9'; };
    // The length is checked before any index is read, since positions 4 and 7 need at least 10
    // characters; whatever follows position 9 is never looked at.
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return false;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digito(i)) return false;
    // The digit pairs are copied as they stand: day from positions 8–9, month from 5–6, year from
    // 0–3.
    out.append(iso.substr(8, 2)).append(1, '/').append(iso.substr(5, 2)).append(1, '/').append(iso.substr(0, 4));
    return true;
}

}  // namespace

void acrescentaValorExibido(std::string& out, const db::Field& valor, FormatoCampo formato) {
    if (valor.isNull()) return;
    const db::ColumnKind kind = valor.column().kind;
    const bool numero = kind == db::ColumnKind::Integer || kind == db::ColumnKind::Decimal;
    // The ISO text is tried first. Only a text of another shape is parsed as a time point, then
    // floored to its day so the hour never moves the date.
    if (formato == FormatoCampo::Data && kind == db::ColumnKind::DateTime) {
        if (acrescentaDataIso(out, valor.view())) return;
        if (const auto quando = valor.asDateTime()) {
            const std::chrono::year_month_day dia{std::chrono::floor<std::chrono::days>(*quando)};
            out += fmt::format("{:02}/{:02}/{:04}", unsigned(dia.day()), unsigned(dia.month()), int(dia.year()));
            return;
        }
    }
    // Numero rounds to 2 decimals and Inteiro to 0. Either format on a text or date column falls
    // through to textoCampo.
    if (formato == FormatoCampo::Numero && numero) return acrescentaNumeroArredondado(out, valor.view(), 2);
    if (formato == FormatoCampo::Inteiro && numero) return acrescentaNumeroArredondado(out, valor.view(), 0);
    out += textoCampo(valor);
}

std::string valorExibido(const db::Field& valor, FormatoCampo formato) {
    std::string out;
    acrescentaValorExibido(out, valor, formato);
    return out;
}

}  // namespace vbi::widgets
