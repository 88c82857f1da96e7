/*
 * Builds a libpq keyword=value connection string from an address of the form
 * "host[:port]/database" plus the user and password. The result also sets a fixed connect timeout,
 * the application name and UTF-8 as the client encoding.
 */
#include "database/connection_settings.hpp"

#include <libpq-fe.h>
#include <memory>

#include "database/error.hpp"

namespace vbi::db {
namespace {

// libpq reads single-quoted values with backslash escapes; for example, O'Neil becomes 'O\'Neil'.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// An empty text counts as not digits, so "servidor:/banco" keeps "servidor:" whole as the host.
bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string toConninfo(const ConnectionSettings& s) {
    // The last slash splits host from database. A slash at position 0 would leave an empty host,
    // and one at the end an empty database; both are refused.
    const size_t slash = s.address.rfind('/');
    if (s.address.empty() || slash == std::string::npos || slash == 0 || slash + 1 == s.address.size())
        throw DbError("Endereço do banco de dados inválido: '" + s.address +
                          "' (use servidor/banco ou servidor:porta/banco)",
                      "08001");
    std::string host = s.address.substr(0, slash);
    const std::string database = s.address.substr(slash + 1);
    std::string port;
    // The port is split off only when everything after the last colon is digits. For example,
    // "bi.local:5433/vendas" gives host bi.local, port 5433 and database vendas.
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && allDigits(host.substr(colon + 1))) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    std::string info = "host=" + quoted(host) + " dbname=" + quoted(database) + " user=" + quoted(s.user) +
                       " password=" + quoted(s.password) + " connect_timeout=10 application_name='veltrimax-bi'" +
                       // The program's text is UTF-8 whatever the database keeps (LATIN1, WIN1252...):
                       // the server converts both ways.
                       " client_encoding='UTF8'";
    // Without a port, libpq uses its own default.
    if (!port.empty()) info += " port=" + port;
    return info;
}

}  // namespace vbi::db
