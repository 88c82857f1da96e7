#pragma once
// A small company on a test database: the schema the server keeps, and a
// USUARIOS table (the company's own, which the server never creates).
#include <string>
#include <vector>

#include "support/test_database.hpp"

namespace vbi::test {

struct Usuario {
    std::string seqPlaUsuario;
    std::string apelido;
    std::string senha;         // as stored (plain or enciphered)
    std::string nivelAcesso;   // "9" administrator, "X" blocked, "" NULL
    std::string nome = "";
};

// Runs the schema updater and creates USUARIOS with the given rows, in order.
void preparaEmpresa(TestDatabase& database, const std::vector<Usuario>& usuarios);
// Runs the schema updater and loads the demo company's users (demo/usuarios.sql).
void preparaUsuariosDemo(TestDatabase& database);
// Runs the schema updater and loads the demo company's users and business
// tables (demo/empresa_demo.sql) through psql: an installation that has
// defined nothing yet.
void preparaNegocioDemo(TestDatabase& database);
// That, and the demo query catalogue (demo/catalogo.sql), as the run command loads them.
void preparaEmpresaDemo(TestDatabase& database);
// Loads the demo indicators (demo/indicadores.sql) over that catalogue.
void carregaIndicadoresDemo(TestDatabase& database);
// Loads the demo dashboards (demo/dashboards.sql) over those indicators.
void carregaDashboardsDemo(TestDatabase& database);
// The demo notifications (after the dashboards).
void carregaNotificacoesDemo(TestDatabase& database);
// The analysts' login as the run command creates it (scripts/analyst-role.sql),
// for the tables there are now and those the test's superuser creates later.
void criaLoginConsultas(TestDatabase& database, const std::string& login, const std::string& senha);
// Adds rows to USUARIOS.
void adicionaUsuarios(TestDatabase& database, const std::vector<Usuario>& usuarios);

}  // namespace vbi::test
