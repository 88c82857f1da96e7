// The archive of several dashboard files, read back by Python's zipfile (a
// reader of its own, as a user's unzip tool would be).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "transfer/zip_file.hpp"

namespace vbi::transfer {
namespace {

// "name=contents" of each entry, in order, as Python's zipfile reads the archive.
std::string lidoPorOutroLeitor(const std::vector<EntradaZip>& entradas) {
    // Naming the folder after the process id keeps concurrent test processes from writing the same
    // file. The folder is removed once Python has read it.
    const auto pasta = std::filesystem::temp_directory_path() / ("vbi-zip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    // The temporary ofstream is flushed and closed at the end of this statement, so the archive is
    // complete on disk before Python opens it.
    std::ofstream(pasta / "a.zip", std::ios::binary) << arquivoZip(entradas);
    // testzip() returns the name of the first entry whose CRC does not match, so the assert makes
    // Python exit with an error on any damaged entry. Otherwise each entry prints as name=contents
    // on its own line, decoded as UTF-8, in the archive's own order.
    const std::string comando = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                "assert z.testzip() is None; "
                                "[print(i.filename + '=' + z.read(i).decode()) for i in z.infolist()]\" " +
                                (pasta / "a.zip").string();
    std::string saida;
    // If popen fails, the output stays empty and the caller's comparison fails instead.
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) saida += buf;
        // pclose gives the shell's wait status. It is zero only when Python exited normally, which
        // includes the testzip assert passing.
        EXPECT_EQ(::pclose(p), 0);
    }
    std::filesystem::remove_all(pasta);
    return saida;
}

// The third entry repeats the first name, so it is stored as "Vendas Mês (2).txt". The empty entry
// reads back as nothing after the equals sign.
TEST(ZipFile, AnotherReaderFindsEveryFileWholeUnderItsUtf8NameAndRepeatsRenamed) {
    EXPECT_EQ(lidoPorOutroLeitor({{"Vendas Mês.txt", "{\"ID\":\"1\"}"}, {"Vazio.txt", ""}, {"Vendas Mês.txt", "outro"}}),
              "Vendas Mês.txt={\"ID\":\"1\"}\nVazio.txt=\nVendas Mês (2).txt=outro\n");
}

TEST(ZipFile, EntryNamesUnpackInsideTheChosenFolderOnAnySystemAndStayUnique) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"..\\..\\x.txt", "_.._x.txt"},
        {"../../etc/x.txt", "_.._etc_x.txt"},
        {"C:\\x.txt", "C__x.txt"},
        {"/raiz.txt", "_raiz.txt"},
        {".oculto.txt", "oculto.txt"},
        {"  ..  ", "_"},
        {"a*b?c\"d<e>f|g.txt", "a_b_c_d_e_f_g.txt"},
        {"linha\nquebrada\t\x7f.txt", "linha_quebrada__.txt"},
        {"fim. .", "fim"},
        {"CON.txt", "_CON.txt"},
        {"nul.tar.txt", "_nul.tar.txt"},
        {"Com1 .txt", "_Com1 .txt"},
        {"LPT9.txt", "_LPT9.txt"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"Vendas Mês.txt", "Vendas Mês.txt"},
    };
    std::vector<EntradaZip> entradas;
    std::string esperado;
    for (const auto& [nome, seguro] : casos) {
        // Each entry's contents is its own index (0, 1, 2 and so on), so a wrong line in the
        // expected text points straight at the case that produced it.
        entradas.push_back({nome, std::to_string(entradas.size())});
        esperado += seguro + "=" + entradas.back().conteudo + "\n";
    }
    EXPECT_EQ(lidoPorOutroLeitor(entradas), esperado);

    // Unique after cleaning and regardless of letter case, as Windows' folders compare names.
    EXPECT_EQ(lidoPorOutroLeitor({{"a/b.txt", "1"}, {"a:b.txt", "2"}, {"A_B.txt", "3"}, {"Ação.txt", "4"}, {"AÇÃO.txt", "5"}}),
              "a_b.txt=1\na_b (2).txt=2\nA_B (3).txt=3\nAção.txt=4\nAÇÃO (2).txt=5\n");
}

}  // namespace
}  // namespace vbi::transfer
