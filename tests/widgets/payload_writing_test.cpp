// The pieces widget payloads are written with: the JSON text writer and the
// exact decimal totals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "widgets/decimal_sum.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {
namespace {

// Every abre call is closed by its matching fecha call, and chave returns the writer so calls can
// chain. Parsing the result with nlohmann confirms the text is valid JSON.
TEST(EscritorJson, WritesValidJsonWithEscapesAndDatabaseNumbers) {
    EscritorJson json;
    json.abreObjeto();
    json.chave("textos").abreLista();
    // Control characters such as newline, tab and \x01 must come back unchanged after parsing, so
    // the writer has to escape them.
    for (const char* texto : {"aspas \" e \\ barra", "linha\nnova\ttab", "controle \x01", "acentuação d'água", ""})
        json.texto(texto);
    json.fechaLista();
    json.chave("numeros").abreLista();
    // numero takes a database's numeric text and writes it as a JSON number: "1234.50" reads back
    // as 1234.5. NaN, Infinity, empty text, "1." and "abc" each become null.
    for (const char* numero : {"1234.50", "-0.5", "12", "1e+20", "NaN", "Infinity", "", "1.", "abc"}) json.numero(numero);
    json.fechaLista();
    json.chave("vazio").abreObjeto().fechaObjeto();
    // textoDireto hands the output buffer to the callback, and the expected value shows its text
    // arriving as a JSON string.
    json.chave("direto").textoDireto([](std::string& out) { out += "1.234,50"; });
    json.fechaObjeto();
    const nlohmann::json lido = nlohmann::json::parse(json.resultado());
    EXPECT_EQ(lido["textos"], nlohmann::json({"aspas \" e \\ barra", "linha\nnova\ttab", "controle \x01", "acentuação d'água", ""}));
    EXPECT_EQ(lido["numeros"].dump(), "[1234.5,-0.5,12,1e+20,null,null,null,null,null]");
    EXPECT_TRUE(lido["vazio"].empty());
    EXPECT_EQ(lido["direto"], "1.234,50");
}

// SomaDecimal adds decimal text exactly, so 0.1 plus 0.2 gives 0.3 rather than a binary
// approximation. Empty and non-numeric values add nothing. The count passed to media comes from
// the caller: -0.25 over 4 gives "-0.06250000", and a count of 0 gives "0".
TEST(SomaDecimal, TotalsAndAveragesKeepTheExactDigits) {
    struct Caso {
        std::vector<std::string> valores;
        std::string soma;
        long long quantos;
        std::string media;  // to be rounded by the display format
    };
    const std::vector<Caso> casos = {
        {{"0.1", "0.2"}, "0.3", 2, "0.1500000"},
        {{"1.005"}, "1.005", 1, "1.005000000"},
        {{"10", "-10.25", "", "abc"}, "-0.25", 4, "-0.06250000"},
        {{"1", "1", "1"}, "3", 3, "1.000000"},
        {{"2", "0"}, "2", 3, "0.6666661"},  // a division that did not end stays off an exact half
        {{}, "0", 0, "0"},
    };
    for (const Caso& caso : casos) {
        // A new SomaDecimal per case, so no total carries over.
        SomaDecimal soma;
        for (const std::string& v : caso.valores) soma.soma(v);
        EXPECT_EQ(soma.texto(), caso.soma) << caso.soma;
        EXPECT_EQ(soma.media(caso.quantos), caso.media) << caso.soma;
    }
}

}  // namespace
}  // namespace vbi::widgets
