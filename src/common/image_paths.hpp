#pragma once
// Pictures analysts upload (card pictures, range pictures) are stored in the
// definitions as a server-relative path in the form the transfer files carry,
// "files\images\name.png"; the browser reaches them at "/files/images/name.png".
#include <string>

namespace vbi {

// The stored path of an uploaded picture named `nome` (a bare file name).
std::string caminhoImagem(const std::string& nome);
// The address a stored path is served at; empty for an empty path. Each step
// is percent-encoded, so a name can never leave the images folder or the
// attribute it is written into.
std::string urlImagem(const std::string& caminho);

}  // namespace vbi
