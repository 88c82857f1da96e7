#include "widgets/field_formats.hpp"

#include <chrono>
#include <fmt/format.h>

#include "base/text_case.hpp"
#include "common/brazilian_format.hpp"

namespace vbi::widgets {

FormatoCampo formatoDoTipo(std::string_view tipoCampo) {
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
    for (const db::Row row : db.open(query)) formatos.emplace(row["CAMPO"].str(), formatoDoTipo(row["TIPO_CAMPO"].view()));
    return formatos;
}

std::string valorExibido(const db::Field& valor, FormatoCampo formato) {
    if (valor.isNull()) return {};
    const db::ColumnKind kind = valor.column().kind;
    const bool numero = kind == db::ColumnKind::Integer || kind == db::ColumnKind::Decimal;
    if (formato == FormatoCampo::Data && kind == db::ColumnKind::DateTime) {
        if (const auto quando = valor.asDateTime()) {
            const std::chrono::year_month_day dia{std::chrono::floor<std::chrono::days>(*quando)};
            return fmt::format("{:02}/{:02}/{:04}", unsigned(dia.day()), unsigned(dia.month()), int(dia.year()));
        }
    }
    if (formato == FormatoCampo::Numero && numero) return numeroArredondado(valor.view(), 2);
    if (formato == FormatoCampo::Inteiro && numero) return numeroArredondado(valor.view(), 0);
    return textoCampo(valor);
}

}  // namespace vbi::widgets
