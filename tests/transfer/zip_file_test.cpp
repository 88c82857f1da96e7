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

TEST(ZipFile, AnotherReaderFindsEveryFileWholeUnderItsUtf8NameAndRepeatsRenamed) {
    const auto pasta = std::filesystem::temp_directory_path() / ("vbi-zip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    {
        std::ofstream out(pasta / "a.zip", std::ios::binary);
        out << arquivoZip({{"Vendas Mês.txt", "{\"ID\":\"1\"}"}, {"Vazio.txt", ""}, {"Vendas Mês.txt", "outro"}});
    }
    const std::string comando = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                "assert z.testzip() is None; "
                                "[print(i.filename + '=' + z.read(i).decode()) for i in z.infolist()]\" " +
                                (pasta / "a.zip").string();
    std::string saida;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) saida += buf;
        EXPECT_EQ(::pclose(p), 0);
    }
    EXPECT_EQ(saida, "Vendas Mês.txt={\"ID\":\"1\"}\nVazio.txt=\nVendas Mês (2).txt=outro\n");
    std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace vbi::transfer
