#pragma once
// JSON text written straight into one string, for the payloads widgets send
// with every refresh: a 10,000-row table is written once instead of built as
// a tree of values and dumped again.
#include <string>
#include <string_view>
#include <vector>

namespace vbi::widgets {

class EscritorJson {
public:
    EscritorJson& abreObjeto();
    EscritorJson& fechaObjeto();
    EscritorJson& abreLista();
    EscritorJson& fechaLista();
    // The name of the next member of the open object.
    EscritorJson& chave(std::string_view nome);

    EscritorJson& texto(std::string_view valor);
    // A string whose characters need no escape (a formatted number or date),
    // written by `escreve` straight into the text.
    template <class Escreve>
    EscritorJson& textoDireto(Escreve&& escreve) {
        separa();
        saida_ += '"';
        escreve(saida_);
        saida_ += '"';
        return *this;
    }
    // A number as the database writes it ("1234.50", "-3"); "NaN", "Infinity"
    // and an empty text (NULL) become null.
    EscritorJson& numero(std::string_view textoBanco);
    EscritorJson& inteiro(long long valor);
    EscritorJson& logico(bool valor);
    EscritorJson& nulo();
    // JSON text written elsewhere, as it is.
    EscritorJson& bruto(std::string_view json);

    const std::string& resultado() const { return saida_; }
    std::string&& tira() { return std::move(saida_); }
    void reserva(size_t bytes) { saida_.reserve(bytes); }

private:
    void separa();
    std::string saida_;
    std::vector<char> vazio_;  // per open container: nothing written in it yet (not vector<bool>: read per value)
    bool aposChave_ = false;
};

}  // namespace vbi::widgets
