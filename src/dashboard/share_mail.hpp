#pragma once
// What a shared dashboard's e-mail is made of and how it leaves: the body
// reduced to the editor's formatting (a forged request must not send arbitrary
// HTML from the company's sender), the recipients found among the users who
// can log in, and one copy per recipient through the notifications' sender.
#include <string>
#include <string_view>
#include <vector>

#include "database/database.hpp"
#include "notifications/email_sender.hpp"

namespace vbi::dashboard {

// The body with only the editor's tags (paragraphs, line breaks, bold, italic,
// underline, strike, lists, headings and links to http, https or mailto),
// without attributes other than a link's address and the editor's alignment
// classes; any other tag is dropped with its text kept, a script's or style's
// text dropped too, and bare "&", "<" and ">" escaped.
std::string limpaCorpoHtml(std::string_view html);

// The e-mail addresses containing the text, ignoring case, of users who can
// log in, in order, at most `limite`.
std::vector<std::string> buscaDestinatarios(db::Database& db, const std::string& texto, int limite = 20);

// Whether a text typed in the search box is searched for.
bool textoBuscavel(std::string_view texto);

struct EnvioCompartilhado {
    std::string assunto;
    std::string corpoHtml;        // already cleaned
    std::string enderecoDashboard; // the dashboard's address, for the colleagues to open it live; may be empty
    std::vector<std::string> destinatarios;
    std::string pdf;              // the bytes of "Dashboard.pdf"
};

// One message per recipient, in order; the first failure stops the rest and is
// raised as enviaEmail raises it.
void enviaCompartilhado(db::Database& db, const notifications::SegurancaEmail& seguranca, const EnvioCompartilhado& envio);

}  // namespace vbi::dashboard
