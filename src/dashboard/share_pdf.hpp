#pragma once
// The one-page A4 landscape PDF a shared dashboard travels as: the company's
// header with the print date and time, the dashboard's title, its active
// filters, the captured picture under them and the footer line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vbi::dashboard {

enum class TipoImagem { Jpeg, Png };

// The kind of picture the bytes are, by their signature; nothing for any other.
std::optional<TipoImagem> tipoImagem(std::string_view bytes);

struct PaginaCompartilhada {
    std::string titulo;     // UTF-8
    std::string filtro;     // "Filtro(s) ativos: ...", UTF-8
    std::string imagem;     // JPEG or PNG bytes
    std::string impressoEm; // "dd/mm/aaaa hh:mm:ss"
};

// The UTF-8 text in the Windows Latin-1 code page the PDF's fonts are set to;
// a character outside it becomes "?".
std::string paraWindows1252(std::string_view utf8);

// Writes the page to `arquivo`. Throws std::runtime_error with the cause
// (a picture that is neither JPEG nor PNG, or one the library cannot read).
void gravaPdfCompartilhado(const PaginaCompartilhada& pagina, const std::filesystem::path& arquivo);

}  // namespace vbi::dashboard
