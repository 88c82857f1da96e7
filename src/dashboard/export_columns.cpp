/*
 * Turns each column of a query result into a spreadsheet column. tipoCelula picks the cell kind
 * from the PostgreSQL type OID and the column's kind, and larguraExibicao derives a width from the
 * OID and the type modifier. colunasDasLinhas joins both for each column with its position and
 * name. larguraColuna, formatoXlsx and diasPlanilha serve the writers when they lay out and fill
 * cells.
 */
#include "dashboard/export_columns.hpp"

#include <algorithm>
#include <cstdio>

namespace vbi::dashboard {

namespace {

// PostgreSQL's built-in type OIDs, as typeOid carries them.
enum : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
    kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
    kNumeric = 1700, kJson = 114, kJsonb = 3802,
};

constexpr int kSemTamanho = 20;  // a text whose size nobody declared
constexpr int kMaximo = 80;

// Only bytea gets a name; any other type reads as "oid" followed by its number.
std::string nomeDoTipo(const db::Column& coluna) {
    switch (coluna.typeOid) {
        case kBytea: return "bytea";
        default: return "oid " + std::to_string(coluna.typeOid);
    }
}

}  // namespace

TipoCelula tipoCelula(const db::Column& coluna) {
    // A JSON document is the large text here: cut to a label's 255 bytes it
    // would no longer be one.
    if (coluna.typeOid == kJson || coluna.typeOid == kJsonb) return TipoCelula::Memo;
    switch (coluna.kind) {
        case db::ColumnKind::Integer: return TipoCelula::Inteiro;
        case db::ColumnKind::Decimal: return TipoCelula::Decimal;
        case db::ColumnKind::DateTime:
            if (coluna.typeOid == kDate) return TipoCelula::Data;
            if (coluna.typeOid == kTime) return TipoCelula::Hora;
            return TipoCelula::DataHora;
        // PostgreSQL's text is its ordinary string type, whatever declared it
        // (a table's column, TO_CHAR, a concatenation): a label, as varchar.
        case db::ColumnKind::LargeText: case db::ColumnKind::Text: return TipoCelula::Rotulo;
        case db::ColumnKind::Binary: return TipoCelula::SemRegra;
    }
    return TipoCelula::SemRegra;
}

int larguraExibicao(const db::Column& coluna) {
    const int mod = coluna.typeModifier;
    switch (coluna.typeOid) {
        // The modifier is the declared length plus 4, or below 4 when none was declared:
        // varchar(30) has 34 and gives 30.
        case kBpchar: case kVarchar: return mod >= 4 ? mod - 4 : kSemTamanho;
        case kNumeric: {
            if (mod < 4) return kSemTamanho;
            // The modifier packs (precision << 16 | scale) plus 4: numeric(10,2) gives 10 digits,
            // 1 for the sign and 1 for the mark, 12 in all.
            const int precisao = ((mod - 4) >> 16) & 0xffff;
            const int escala = (mod - 4) & 0xffff;
            return precisao + 1 + (escala > 0 ? 1 : 0);
        }
        case kInt2: return 6;
        case kInt4: return 11;
        case kInt8: return 20;
        case kFloat4: case kFloat8: return 15;
        case kDate: return 10;
        case kTime: return 8;
        case kTimestamp: case kTimestampTz: return 19;
        case kBool: return 5;
        case kText: default: return kSemTamanho;
    }
}

std::vector<ColunaExportada> colunasDasLinhas(const db::ResultSet& linhas) {
    std::vector<ColunaExportada> colunas;
    int i = 0;
    for (const db::Column& c : linhas.columns())
        colunas.push_back({i++, c.name, tipoCelula(c), larguraExibicao(c), nomeDoTipo(c)});
    return colunas;
}

int larguraColuna(const ColunaExportada& coluna) {
    // A title of 5 characters over a declared width of 12 gives 13; a width of 100 is capped at
    // 80.
    return std::min(std::max(static_cast<int>(coluna.titulo.size()), coluna.larguraExibicao) + 1, kMaximo);
}

const char* formatoXlsx(TipoCelula tipo) {
    switch (tipo) {
        case TipoCelula::Inteiro: return "0";
        case TipoCelula::Decimal: return "#,##0.0000";
        case TipoCelula::Data: return "dd/mm/yyyy";
        case TipoCelula::DataHora: return "dd/mm/yyyy hh:mm:ss";
        case TipoCelula::Hora: return "hh:mm:ss";
        default: return "";
    }
}

std::optional<double> diasPlanilha(const db::Field& valor, TipoCelula tipo) {
    if (valor.isNull()) return std::nullopt;
    if (tipo == TipoCelula::Hora) {
        int h = 0, m = 0;
        double s = 0;
        const std::string texto = valor.str();
        // All three fields must parse; "08:30:00" gives 30600 seconds, 0.354166... of a day.
        if (std::sscanf(texto.c_str(), "%d:%d:%lf", &h, &m, &s) != 3) return std::nullopt;
        return (h * 3600 + m * 60 + s) / 86400.0;
    }
    const std::optional<db::DateTime> instante = valor.asDateTime();
    if (!instante) return std::nullopt;
    // 25569 days separate 30 December 1899 from 1 January 1970.
    return static_cast<double>(instante->time_since_epoch().count()) / 86400.0 + 25569.0;
}

}  // namespace vbi::dashboard
