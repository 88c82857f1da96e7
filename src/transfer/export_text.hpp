#pragma once
// The text of a dashboard file: one JSON object on one line, pure ASCII,
// every value a string, members in the order they are added. Written by hand
// because a general JSON library orders members and escapes characters its
// own way, and other installations read these files byte for byte.
#include <string>
#include <string_view>
#include <vector>

namespace vbi::transfer {

// A string value with its quotes: \b \t \n \f \r \" \/ \\, every other
// character below 32 or above 127 as \uXXXX (upper-case hex, UTF-16, so
// characters beyond the first plane become a surrogate pair). The input is
// UTF-8; a byte that is not part of valid UTF-8 is written as U+FFFD.
std::string textoJson(std::string_view utf8);

using Linha = std::vector<std::pair<std::string_view, std::string>>;

class TextoExportacao {
public:
    TextoExportacao() : texto_("{") {}
    void membro(std::string_view nome, std::string_view valor);
    void lista(std::string_view nome, const std::vector<Linha>& linhas);
    // The finished object; the writer is not used afterwards.
    std::string fecha();

private:
    void nome(std::string_view nome);
    std::string texto_;
    bool primeiro_ = true;
};

}  // namespace vbi::transfer
