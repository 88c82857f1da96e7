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

// The archive's bytes. Each name is made safe to unpack on any system: folder
// separators, drive colons, the other characters Windows refuses and control
// characters become "_"; leading dots and blanks go (no hidden file, no
// climbing), and so do trailing ones (Windows drops them); a device name (CON,
// NUL, COM1...) and an empty name get a "_" in front. Names repeated among
// the entries, letter case aside, get " (2)", " (3)"... before their
// extension, so that unpacking does not overwrite one with another.
std::string arquivoZip(const std::vector<EntradaZip>& entradas);

}  // namespace vbi::transfer
