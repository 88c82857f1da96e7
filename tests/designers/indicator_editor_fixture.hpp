#pragma once
// An indicator over a small query (five fields) on a fresh company database,
// and the indicator editor opened on it.
#include <filesystem>

#include "designer_fixture.hpp"

namespace vbi::test {

class EditorIndicador : public DesignerScreens {
protected:
    using Textos = std::vector<std::string>;

    void SetUp() override;
    void TearDown() override;

    long long novoIndicador(const std::string& descricao, const std::string& tipo);
    // An item of the indicator: "S" series or "A" grouper.
    long long item(long long indicador, const std::string& campo, const std::string& papel, int ordem,
                   const std::string& tpGrafico = "");
    long long faixa(long long item, const std::string& tipo, const std::string& ini, const std::string& fim);
    web::Screen& abreEditor(long long indicador);

    // The first value of a statement, as text.
    std::string valor(const std::string& sql);
    // "CAMPO ID_ORDENACAO" of the items of one role (SERIE or AGRUPADOR), all of them, in order.
    Textos itens(long long indicador, const std::string& papel);
    // The last state the editor sent.
    nlohmann::json estadoEditor() const { return chamada("estado"); }

    long long consulta_ = 0;
    long long indicador_ = 0;
    std::filesystem::path pasta_;
};

}  // namespace vbi::test
