#pragma once
// Several dashboard files in one download: a browser blocks a page that starts
// many downloads at once. The entries are stored, not compressed: the files
// are small text and any unzip tool reads stored entries.
#include <string>
#include <vector>

namespace vbi::transfer {

struct EntradaZip {
    std::string nome;  // UTF-8; marked as such in the archive
    std::string conteudo;
};

// The archive's bytes. Names repeated among the entries get " (2)", " (3)"...
// before their extension, so that unpacking does not overwrite one with another.
std::string arquivoZip(const std::vector<EntradaZip>& entradas);

}  // namespace vbi::transfer
