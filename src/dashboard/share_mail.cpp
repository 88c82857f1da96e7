/*
 * Builds and sends the e-mail of a shared dashboard. limpaCorpoHtml walks the body once: it copies
 * text, keeps well-formed entities and escapes stray '&', '<' and '>'. For each tag it uses
 * fimDaTag, atributos and atributosMantidos to rewrite allowed tags with only listed attributes,
 * and it drops other tags, comments, and script or style blocks. buscaDestinatarios runs a
 * case-insensitive LIKE over USUARIOS.EMAIL with the typed text escaped. enviaCompartilhado sends
 * one message per recipient with the PDF attached. No helper keeps state between calls.
 */
#include "dashboard/share_mail.hpp"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "base/text.hpp"
#include "database/query.hpp"

namespace vbi::dashboard {
namespace {

std::string minusculas(std::string_view s) {
    std::string r(s);
    // Casting to unsigned char first keeps std::tolower defined for bytes above 0x7F, so UTF-8
    // bytes are handed over without undefined behaviour.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// Names are compared already lowercased; anything outside the list, such as span, div or img, is
// dropped by the caller.
bool permitida(const std::string& tag) {
    static const std::set<std::string> tags = {"p", "br", "strong", "b", "em", "i", "u", "s", "ol", "ul", "li", "h1", "h2", "h3", "a", "blockquote"};
    return tags.count(tag) > 0;
}

// Only double quotes and angle brackets are replaced; every caller here writes the result inside
// double quotes.
std::string escapaAtributo(std::string_view valor) {
    std::string r;
    for (char c : valor) {
        if (c == '"') r += "&quot;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

// name="value", name='value', name=value or a bare name, in the text after the tag's name.
std::vector<std::pair<std::string, std::string>> atributos(std::string_view texto) {
    std::vector<std::pair<std::string, std::string>> lista;
    size_t i = 0;
    // '/' counts as a separator, so the slash of a self-closing tag such as <br/> never becomes an
    // attribute name.
    const auto espaco = [&] { while (i < texto.size() && (std::isspace(static_cast<unsigned char>(texto[i])) || texto[i] == '/')) ++i; };
    while (true) {
        espaco();
        const size_t inicio = i;
        while (i < texto.size() && !std::isspace(static_cast<unsigned char>(texto[i])) && texto[i] != '=' && texto[i] != '/') ++i;
        // The loop stops at the end of the text, or at a '=' with no name before it.
        if (i == inicio) break;
        std::string nome = minusculas(texto.substr(inicio, i - inicio));
        std::string valor;
        while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
        if (i < texto.size() && texto[i] == '=') {
            ++i;
            while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
            // Example: ` href = "a b" target=_blank` gives (href, "a b") and (target, _blank). A
            // quote left open takes the rest of the text, and a bare name gets an empty value.
            if (i < texto.size() && (texto[i] == '"' || texto[i] == '\'')) {
                const char aspa = texto[i++];
                const size_t fim = texto.find(aspa, i);
                valor = std::string(texto.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i));
                i = fim == std::string_view::npos ? texto.size() : fim + 1;
            } else {
                const size_t v = i;
                while (i < texto.size() && !std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
                valor = std::string(texto.substr(v, i - v));
            }
        }
        lista.emplace_back(std::move(nome), std::move(valor));
    }
    return lista;
}

bool enderecoSeguro(const std::string& href) {
    const std::string h = minusculas(aparado(href));
    return h.rfind("http://", 0) == 0 || h.rfind("https://", 0) == 0 || h.rfind("mailto:", 0) == 0;
}

bool classesDoEditor(const std::string& classes) {
    // Example: "ql-align-center ql-indent-2" matches, while "ql-indent-9" or any other class in
    // the value fails the whole value, which is then dropped. Matching values hold no quotes, so
    // they are written without escaping.
    static const std::regex editor("^(\\s*ql-(align-(center|right|justify)|indent-[1-8])\\s*)+$");
    return std::regex_match(classes, editor);
}

// The attributes kept for an allowed tag, already written out.
std::string atributosMantidos(const std::string& tag, std::string_view texto) {
    std::string r;
    // Each attribute is checked against its tag: href only on a, data-list only on li with one of
    // two values, and class on any allowed tag. Every other attribute, event handlers and style
    // included, is left out.
    for (const auto& [nome, valor] : atributos(texto)) {
        if (tag == "a" && nome == "href" && enderecoSeguro(valor)) r += " href=\"" + escapaAtributo(valor) + "\"";
        else if (tag == "li" && nome == "data-list" && (valor == "bullet" || valor == "ordered"))
            r += " data-list=\"" + valor + "\"";
        else if (nome == "class" && classesDoEditor(valor)) r += " class=\"" + valor + "\"";
    }
    return r;
}

// The end of the tag that opens at `i` ('>' outside quotes), or npos.
size_t fimDaTag(std::string_view html, size_t i) {
    // Quotes are tracked so a '>' inside a quoted value does not end the tag: in `<a href="x>y">`
    // the end is the last '>'.
    char aspa = 0;
    for (size_t k = i + 1; k < html.size(); ++k) {
        if (aspa) {
            if (html[k] == aspa) aspa = 0;
        } else if (html[k] == '"' || html[k] == '\'') {
            aspa = html[k];
        } else if (html[k] == '>') {
            return k;
        }
    }
    return std::string_view::npos;
}

size_t tamanhoEntidade(std::string_view html, size_t i) {
    // Allowed forms are named entities of 2–16 characters, decimal up to 7 digits, or hex up to 6
    // digits, always closed by ';'. The longest match is 18 bytes, so a 24-byte window is enough.
    static const std::regex entidade("^&([A-Za-z][A-Za-z0-9]{1,15}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});");
    std::match_results<std::string_view::const_iterator> m;
    const std::string_view resto = html.substr(i, 24);
    if (std::regex_search(resto.begin(), resto.end(), m, entidade)) return static_cast<size_t>(m.length(0));
    return 0;
}

size_t caracteres(std::string_view s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is the number of
    // code points: "ação" is 6 bytes but counts 4.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string limpaCorpoHtml(std::string_view html) {
    std::string saida;
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        // Example: "&amp;" and "&#233;" are copied as they are, while the '&' of "P&D" has no
        // match and becomes "&amp;".
        if (c == '&') {
            const size_t n = tamanhoEntidade(html, i);
            saida += n ? std::string(html.substr(i, n)) : "&amp;";
            i += n ? n : 1;
            continue;
        }
        if (c == '>') {
            saida += "&gt;";
            ++i;
            continue;
        }
        if (c != '<') {
            saida += c;
            ++i;
            continue;
        }
        // A comment is removed with its content; a comment never closed removes everything after
        // it.
        if (html.substr(i, 4) == "<!--") {
            const size_t fim = html.find("-->", i + 4);
            i = fim == std::string_view::npos ? html.size() : fim + 3;
            continue;
        }
        size_t j = i + 1;
        const bool fecha = j < html.size() && html[j] == '/';
        if (fecha) ++j;
        size_t k = j;
        while (k < html.size() && std::isalnum(static_cast<unsigned char>(html[k]))) ++k;
        const size_t fim = fimDaTag(html, i);
        // Example: in "a < b" the '<' is followed by a space, and in "a <b" there is no later '>'.
        // Both are written as "&lt;".
        if (k == j || fim == std::string_view::npos) {  // not a tag: a "<" of the text
            saida += "&lt;";
            ++i;
            continue;
        }
        const std::string tag = minusculas(html.substr(j, k - j));
        // Moving past the tag's '>' before the checks means a dropped tag leaves its inner text to
        // be copied by the next iterations.
        i = fim + 1;
        if (!fecha && (tag == "script" || tag == "style")) {
            // Their content is code, not text: it goes with them.
            const size_t fecho = minusculas(html.substr(i)).find("</" + tag);
            i = fecho == std::string::npos ? html.size() : std::min(html.size(), fimDaTag(html, i + fecho) + 1);
            continue;
        }
        if (!permitida(tag)) continue;
        // Closing tags are written without attributes, and br never carries any.
        if (fecha) saida += "</" + tag + ">";
        else if (tag == "br") saida += "<br>";
        else saida += "<" + tag + atributosMantidos(tag, html.substr(k, fim - k)) + ">";
    }
    return saida;
}

// At least four code points are needed after aparado: "joã" is refused and "joão" is searched.
bool textoBuscavel(std::string_view texto) { return caracteres(aparado(texto)) > 3; }

std::vector<std::string> buscaDestinatarios(db::Database& db, const std::string& texto, int limite) {
    std::string padrao;
    for (char c : aparado(texto)) {
        // %, _ and backslash get a backslash in front so they are not taken as LIKE wildcards
        // where backslash is the escape character, and the typed text sits between the two % added
        // below.
        if (c == '%' || c == '_' || c == '\\') padrao += '\\';
        padrao += c;
    }
    db::Query busca(
        "SELECT EMAIL FROM USUARIOS WHERE EMAIL IS NOT NULL AND NIVEL_ACESSO <> 'X'"
        " AND UPPER(EMAIL) LIKE UPPER(:TEXTO) ORDER BY EMAIL LIMIT " + std::to_string(limite));
    busca.text("TEXTO", "%" + padrao + "%");
    std::vector<std::string> enderecos;
    for (const db::Row linha : db.open(busca)) {
        const std::string email = linha["EMAIL"].str();
        // The first of equal addresses is kept, in the query's order, so the list can hold fewer
        // than limite entries.
        if (std::find(enderecos.begin(), enderecos.end(), email) == enderecos.end()) enderecos.push_back(email);
    }
    return enderecos;
}

void enviaCompartilhado(db::Database& db, const notifications::SegurancaEmail& seguranca, const EnvioCompartilhado& envio) {
    notifications::MensagemEmail mensagem;
    mensagem.assunto = envio.assunto;
    mensagem.nomeRemetente = "VeltrimaxBI";
    mensagem.corpoHtml = envio.corpoHtml;
    // The link comes after the body that limpaCorpoHtml already cleaned, so its address is escaped
    // here instead.
    if (!envio.enderecoDashboard.empty())
        mensagem.corpoHtml += "<p><a href=\"" + escapaAtributo(envio.enderecoDashboard) + "\">Abrir o dashboard no VeltrimaxBI</a></p>";
    mensagem.anexos.push_back({"Dashboard.pdf", "application/pdf", envio.pdf});
    // One message object is reused and only destinatario changes. Subject, body and attachment are
    // the same for every recipient, and each recipient gets a separate e-mail.
    for (const std::string& destinatario : envio.destinatarios) {
        mensagem.destinatario = destinatario;
        notifications::enviaEmail(db, seguranca, mensagem);
    }
}

}  // namespace vbi::dashboard
