#pragma once
// A small sales table and one dashboard whose filters cover every kind: a
// multi-select of clients that depends on a region list, a date with a
// keyword default, a number parameter taken from its options' VALOR, two
// real-time texts (with and without a slot), a hidden parameter, a hidden
// macro whose slot appears twice, the user's own key and a date parameter.
// The clock stands at 20/12/2021.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/filter_panel.hpp"
#include "server/main_module.hpp"
#include "support/test_database.hpp"

namespace vbi::dashboard::test {

class FilterFixture : public ::testing::Test {
protected:
    void SetUp() override;

    web::Context ctx();
    // The panel of dashboard 1 as user "77" opens it.
    PainelFiltros abrePainel();
    // The controls' fields as the browser sends them with an event.
    static web::Event evento(const std::map<std::string, std::string>& campos);
    // Catalogue query `idConsulta` with the page's state applied, run (on `banco`, else the
    // test database's pool): the IDs of its rows.
    std::vector<std::string> executa(const EstadoFiltros& estado, const std::string& idConsulta = "1",
                                     std::string* sql = nullptr, db::Database* banco = nullptr);
    std::string vendas();  // every row of VENDAS, to see it unchanged
    // The text of the script commands of the last answer.
    std::string scripts() const;

    std::unique_ptr<vbi::test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    web::Commands comandos;
};

}  // namespace vbi::dashboard::test
