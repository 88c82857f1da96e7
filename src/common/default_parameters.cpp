#include "common/default_parameters.hpp"

#include "base/text_case.hpp"

namespace vbi {

// Gives each parameter of a catalogue query a neutral value, chosen by the words its name
// contains, so the query can run before any filter sets it.
void aplicaParametrosPadrao(db::Query& query, const std::string& usuarioLogado) {
    // paramNames() answers the names in upper case.
    for (const std::string& nome : query.paramNames()) {
        const auto contem = [&nome](const char* palavra) { return nome.find(palavra) != std::string::npos; };
        // The tests go in this order, so a name with two of the words takes the first:
        // "DATA_VALOR" gets the number 0, not NULL.
        if (contem("VALOR")) query.param(nome, db::SqlValue::number(0));
        else if (contem("STRING")) query.text(nome, "0");
        else if (contem("DATA")) query.param(nome, db::SqlValue::null());
        else if (contem("SEQ_PLA_USER_LOGIN")) query.text(nome, usuarioLogado);
        else query.text(nome, "%%");
    }
}

bool ehParametroDoUsuario(std::string_view nome) { return maiusculas(nome) == "SEQ_PLA_USER_LOGIN"; }

}  // namespace vbi
