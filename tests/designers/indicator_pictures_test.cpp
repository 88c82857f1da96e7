// Pictures uploaded from the indicator editor: only raster pictures whose
// bytes match their name, a cleaned name, a size cap, and a name that exists
// keeps its first file.
#include "indicator_editor_fixture.hpp"

#include <fstream>
#include <iterator>

#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR-resto";
const std::string kJpeg = "\xFF\xD8\xFF\xE0-resto";
const std::string kGif = "GIF89a-resto";
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);

class ImagensDoIndicador : public EditorIndicador {
protected:
    std::string arquivo(const std::string& nome) {
        std::ifstream in(pasta_ / "dados" / "images" / nome, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void enviaImagem(web::Screen& tela, const std::string& alvo, const std::string& nome, const std::string& bytes) {
        enviaArquivo(tela, "enviaImagem", nome, bytes, {{"alvo", alvo}});
    }
};

TEST_F(ImagensDoIndicador, OnlyRasterPicturesWhoseBytesMatchTheirNameAreKept) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    web::Screen& editor = abreEditor(indicador_);
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* guardado;  // "" refused
    };
    const std::vector<Caso> casos = {
        {"logo.png", kPng, "logo.png"},
        {"Foto Safra.JPEG", kJpeg, "Foto Safra.JPEG"},
        {"anima.gif", kGif, "anima.gif"},
        {"moderna.webp", kWebp, "moderna.webp"},
        {"../../fora.png", kPng, "fora.png"},
        {"C:\\Users\\ana\\silo.png", kPng, "silo.png"},
        {"..\\.oculto.png", kPng, "oculto.png"},
        {"linha\nquebrada.png", kPng, "linhaquebrada.png"},
        {"nota.png", "isto é texto", ""},
        {"troca.jpg", kPng, ""},
        {"desenho.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", ""},
        {"pagina.html", kPng, ""},
        {"..", kPng, ""},
        {"grande.png", kPng + std::string(4 * 1024 * 1024, 'x'), ""},
    };
    for (const Caso& c : casos) {
        if (*c.guardado) {
            enviaImagem(editor, "card", c.nome, c.bytes);
            EXPECT_EQ(estadoEditor()["imagemCard"], std::string("files\\images\\") + c.guardado) << c.nome;
            EXPECT_EQ(arquivo(c.guardado), c.bytes) << c.nome;
        } else {
            EXPECT_THROW(enviaImagem(editor, "card", c.nome, c.bytes), web::UserError) << c.nome;
        }
    }
    enviaImagem(editor, "card", "Foto Safra.JPEG", kJpeg);
    EXPECT_EQ(estadoEditor()["urlImagemCard"], "/files/images/Foto%20Safra.JPEG");
    EXPECT_THROW(envia(editor, "enviaImagem", {}, {{"alvo", "card"}, {"nome", "a.png"}}), web::UserError);  // no file
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta_ / "dados" / "images"), {}), 8);  // nothing else, no leftovers

    envia(editor, "btnSalvarClick");
    EXPECT_EQ(valor("SELECT IMG_CARD FROM CADINDICADOR"), "files\\images\\Foto Safra.JPEG");
}

TEST_F(ImagensDoIndicador, TheSameNameTwiceKeepsTheFirstFileAndPath) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    web::Screen& editor = abreEditor(indicador_);
    enviaImagem(editor, "card", "logo.png", kPng + "primeira");
    enviaImagem(editor, "card", "logo.png", kPng + "segunda");
    EXPECT_EQ(arquivo("logo.png"), kPng + "primeira");
    EXPECT_EQ(estadoEditor()["imagemCard"], "files\\images\\logo.png");
}

TEST_F(ImagensDoIndicador, ARangePictureIsTakenOnlyWhileARangeIsEdited) {
    const long long serie = item(indicador_, "SITUACAO", "S", 10);
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(serie)}});
    EXPECT_THROW(enviaImagem(editor, "faixa", "alerta.png", kPng), web::UserError);
    envia(editor, "faixaNovo");
    enviaImagem(editor, "faixa", "alerta.png", kPng);
    EXPECT_EQ(estadoEditor()["faixas"]["imagem"], "files\\images\\alerta.png");
    envia(editor, "faixaSalvar", {{"FAIXA_TIPO", "IGUAL"}, {"FAIXA_TXT_IGUAL", "ATRASADO"}});
    EXPECT_EQ(valor("SELECT IMG_FAIXA FROM IND_ITENS_PARAM"), "files\\images\\alerta.png");
}

}  // namespace
}  // namespace vbi::test
