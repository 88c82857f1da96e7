// Pictures uploaded from the indicator editor: only raster pictures whose
// bytes match their name and whose declared size is within the limit, kept
// under a cleaned name followed by a hash of their contents.
#include "indicator_editor_fixture.hpp"

#include <fstream>
#include <iterator>
#include <regex>

#include "support/pictures.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Picture headers declaring the given sizes. The PNG's third argument changes its bytes but not
// its declared 48 x 48 size, which the two-picture test relies on.
const std::string kPng = pngDeclarando(48, 48, "-resto");
const std::string kJpeg = jpegDeclarando(640, 480);
const std::string kGif = gifDeclarando(32, 32);
const std::string kWebp = webpDeclarando("VP8 ", 300, 200);

class ImagensDoIndicador : public EditorIndicador {
protected:
    // Uploaded pictures are expected in images under dados in the test's folder.
    std::filesystem::path pastaImagens() const { return pasta_ / "dados" / "images"; }
    std::string arquivo(const std::string& nome) {
        std::ifstream in(pastaImagens() / nome, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void enviaImagem(web::Screen& tela, const std::string& alvo, const std::string& nome, const std::string& bytes) {
        enviaArquivo(tela, "enviaImagem", nome, bytes, {{"alvo", alvo}});
    }
    // The name the last upload of the card picture was kept under.
    std::string guardado() const {
        const std::string caminho = estadoEditor()["imagemCard"];
        // The state holds a backslash-separated path; the stored file name is what follows the
        // last backslash.
        return caminho.substr(caminho.rfind('\\') + 1);
    }
    // Counts the entries in the pictures folder. The directory iterator throws if the folder does
    // not exist, so callers that may have no folder check that it exists first.
    size_t arquivosGuardados() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(pastaImagens()), {})); }
};

TEST_F(ImagensDoIndicador, OnlyRasterPicturesWhoseBytesMatchTheirNameAreKeptUnderTheirNameAndAHash) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    web::Screen& editor = abreEditor(indicador_);
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* guardado;  // the stored name with "#" for the hash; "" refused
    };
    const std::vector<Caso> casos = {
        {"logo.png", kPng, "logo-#.png"},
        {"Foto Safra.JPEG", kJpeg, "Foto Safra-#.jpeg"},
        {"anima.gif", kGif, "anima-#.gif"},
        {"moderna.webp", kWebp, "moderna-#.webp"},
        {"../../fora.png", kPng, "fora-#.png"},
        {"C:\\Users\\ana\\silo.png", kPng, "silo-#.png"},
        {"..\\.oculto.png", kPng, "oculto-#.png"},
        {"linha\nquebrada.png", kPng, "linhaquebrada-#.png"},
        {"Colheita de soja da fazenda Boa Vista, talhão 12.png", kPng, "Colheita de soja da fazenda Boa -#.png"},
        {"nota.png", "isto é texto", ""},
        {"troca.jpg", kPng, ""},
        {"desenho.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", ""},
        {"pagina.html", kPng, ""},
        {"..", kPng, ""},
        {"grande.png", kPng + std::string(4 * 1024 * 1024, 'x'), ""},
        {"cortada.png", kPng.substr(0, 20), ""},
    };
    for (const Caso& c : casos) {
        // An empty expected name marks a case that must be refused.
        if (*c.guardado) {
            enviaImagem(editor, "card", c.nome, c.bytes);
            // Escapes dots and brackets, then puts eight hex digits in place of "#". For example,
            // "logo-#.png" becomes the pattern logo-[0-9a-f]{8}\.png.
            std::string padrao = std::regex_replace(c.guardado, std::regex(R"([.()])"), R"(\$&)");
            padrao.replace(padrao.find('#'), 1, "[0-9a-f]{8}");
            EXPECT_TRUE(std::regex_match(guardado(), std::regex(padrao))) << c.nome << " kept as " << guardado();
            // Accepted pictures are stored byte for byte.
            EXPECT_EQ(arquivo(guardado()), c.bytes) << c.nome;
        } else {
            EXPECT_THROW(enviaImagem(editor, "card", c.nome, c.bytes), web::UserError) << c.nome;
        }
    }
    // The digest is SHA-256's: the same bytes give the same digits under every name.
    enviaImagem(editor, "card", "Safra.png", pngDeclarando(1, 1));
    // The same bytes always give these same digits, so the expected name can be written out.
    EXPECT_EQ(guardado(), "Safra-00daa554.png");
    EXPECT_EQ(estadoEditor()["urlImagemCard"], "/files/images/Safra-00daa554.png");
    EXPECT_THROW(envia(editor, "enviaImagem", {}, {{"alvo", "card"}, {"nome", "a.png"}}), web::UserError);  // no file
    // Nine accepted cases plus Safra.png make ten files. The refused uploads leave nothing behind.
    EXPECT_EQ(arquivosGuardados(), 10u) << "nothing else, no leftovers";

    envia(editor, "btnSalvarClick");
    // Saving stores the picture's path with backslashes.
    EXPECT_EQ(valor("SELECT IMG_CARD FROM CADINDICADOR"), "files\\images\\Safra-00daa554.png");
}

TEST_F(ImagensDoIndicador, APictureDeclaringMorePixelsThanTheLimitIsRefusedAndNotKept) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    web::Screen& editor = abreEditor(indicador_);
    const std::vector<std::pair<std::string, std::string>> enormes = {
        {"enorme.png", pngDeclarando(20000, 20000)}, {"enorme.jpg", jpegDeclarando(65000, 65000)},
        {"enorme.gif", gifDeclarando(65535, 65535)}, {"enorme.webp", webpDeclarando("VP8X", 100000, 100000)}};
    // Each declared size is far over the default limit; for example, 20000 x 20000 is 400,000,000
    // pixels against 40,000,000.
    for (const auto& [nome, bytes] : enormes) {
        try {
            enviaImagem(editor, "card", nome, bytes);
            ADD_FAILURE() << nome << " was kept";
        } catch (const web::UserError& e) {
            EXPECT_NE(std::string(e.what()).find("pixels e passa do limite de 40.000.000 pixels."), std::string::npos) << e.what();
        }
    }
    // The folder may not exist yet, so its entries are counted only when it does.
    EXPECT_FALSE(std::filesystem::exists(pastaImagens()) && arquivosGuardados() > 0);

    config_.values["PIXELSMAXIMOSIMAGEM"] = "2000";
    // 48 x 48 is 2,304 pixels, over 2,000.
    EXPECT_THROW(enviaImagem(editor, "card", "logo.png", kPng), web::UserError) << "48 x 48 passes a limit of 2,000";
    config_.values["PIXELSMAXIMOSIMAGEM"] = "2304";
    // A limit of exactly 2,304 accepts the picture, so a picture at the limit passes.
    enviaImagem(editor, "card", "logo.png", kPng);
    EXPECT_EQ(arquivo(guardado()), kPng);
}

TEST_F(ImagensDoIndicador, TwoPicturesOfOneNameNeverShareItAndThePictureSentAgainKeepsItsName) {
    database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card'");
    web::Screen& editor = abreEditor(indicador_);
    const std::string primeira = pngDeclarando(48, 48, "primeira");
    const std::string segunda = pngDeclarando(48, 48, "segunda");
    enviaImagem(editor, "card", "logo.png", primeira);
    const std::string nomePrimeira = guardado();
    enviaImagem(editor, "card", "logo.png", segunda);
    const std::string nomeSegunda = guardado();
    EXPECT_NE(nomePrimeira, nomeSegunda);
    EXPECT_EQ(arquivo(nomePrimeira), primeira);
    EXPECT_EQ(arquivo(nomeSegunda), segunda);
    // Sending the first picture's bytes again reuses its name and writes no third file.
    enviaImagem(editor, "card", "logo.png", primeira);
    EXPECT_EQ(guardado(), nomePrimeira) << "the same picture maps to the same name";
    EXPECT_EQ(arquivosGuardados(), 2u);

    // Another picture holding the short digest's name (as if their digests began alike):
    // this one takes a longer part of its digest and neither file changes.
    std::ofstream(pastaImagens() / nomePrimeira, std::ios::binary | std::ios::trunc) << "outra imagem";
    enviaImagem(editor, "card", "logo.png", primeira);
    EXPECT_TRUE(std::regex_match(guardado(), std::regex("logo-[0-9a-f]{16}\\.png"))) << guardado();
    // Both names share everything before ".png", so the 16 digits begin with the 8 used before.
    EXPECT_EQ(guardado().substr(0, nomePrimeira.size() - 4), nomePrimeira.substr(0, nomePrimeira.size() - 4));
    EXPECT_EQ(arquivo(guardado()), primeira);
    EXPECT_EQ(arquivo(nomePrimeira), "outra imagem");
}

TEST_F(ImagensDoIndicador, ARangePictureIsTakenOnlyWhileARangeIsEdited) {
    const long long serie = item(indicador_, "SITUACAO", "S", 10);
    web::Screen& editor = abreEditor(indicador_);
    envia(editor, "serieClick", {}, {{"id", std::to_string(serie)}});
    // A range picture is refused while the ranges are only being browsed.
    EXPECT_THROW(enviaImagem(editor, "faixa", "alerta.png", kPng), web::UserError);
    envia(editor, "faixaNovo");
    enviaImagem(editor, "faixa", "alerta.png", kPng);
    // The range's picture path uses backslashes and is written unchanged into IMG_FAIXA on save.
    const std::string imagem = estadoEditor()["faixas"]["imagem"];
    EXPECT_TRUE(std::regex_match(imagem, std::regex(R"(files\\images\\alerta-[0-9a-f]{8}\.png)"))) << imagem;
    envia(editor, "faixaSalvar", {{"FAIXA_TIPO", "IGUAL"}, {"FAIXA_TXT_IGUAL", "ATRASADO"}});
    EXPECT_EQ(valor("SELECT IMG_FAIXA FROM IND_ITENS_PARAM"), imagem);
}

}  // namespace
}  // namespace vbi::test
