/*
 * Provides the DesignerScreens fixture. Each test gets a fresh database and a session logged in as
 * user "77", and screens are opened and given events through a new web::Context over that session.
 * Every open and every event first resets `comandos`, so mensagens, estado, listadas and chamada
 * read only the last answer. The catalogue helpers insert rows whose IDs come from proximoID.
 */
#include "designer_fixture.hpp"

#include <algorithm>

#include "common/parameters.hpp"

namespace vbi::test {
namespace {

// The JSON argument of a script command "prefix(..., <json>);".
nlohmann::json argumento(const std::string& codigo) {
    // Takes the text between the first ", " and the last ");". For example, "f(a, {\"x\":1});"
    // gives {"x":1}. The first argument must therefore not contain ", ".
    const size_t inicio = codigo.find(", ");
    const size_t fim = codigo.rfind(");");
    return nlohmann::json::parse(codigo.substr(inicio + 2, fim - inicio - 2));
}

}  // namespace

void DesignerScreens::SetUp() {
    database_ = std::make_unique<TestDatabase>("designers");
    // The company gets one user entry starting with "77", the ID the session logs in with below.
    preparaEmpresa(*database_, {{"77", "ANA", "a", "3"}});
    session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
    session_->values.UsuarioLogado = "77";
}

void DesignerScreens::TearDown() {
    // Released in the reverse order of SetUp.
    session_.reset();
    database_.reset();
}

web::Screen& DesignerScreens::abre(const std::string& form) {
    // Reset so that the answer holds only what this opening sent.
    comandos = web::Commands();
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    return ctx.openTab(form, form, std::nullopt);
}

void DesignerScreens::envia(web::Screen& tela, const std::string& evento, const nlohmann::json& campos,
                            const nlohmann::json& params) {
    web::Event e;
    e.name = evento;
    e.fields = campos;
    e.params = params;
    entrega(tela, e);
}

void DesignerScreens::enviaArquivo(web::Screen& tela, const std::string& evento, const std::string& nome,
                                   const std::string& bytes, const nlohmann::json& params) {
    web::Event e;
    e.name = evento;
    e.params = params;
    e.file = web::UploadedFile{nome, bytes};
    entrega(tela, e);
}

void DesignerScreens::entrega(web::Screen& tela, const web::Event& e) {
    // Shared by envia and enviaArquivo. Each event gets a new Context over the same session and a
    // cleared `comandos`.
    comandos = web::Commands();
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    tela.handle(ctx, e);
}

std::vector<std::string> DesignerScreens::mensagens() const {
    std::vector<std::string> out;
    // tipos.at throws for a kind other than these three.
    const std::map<std::string, std::string> tipos = {{"success", "sucesso"}, {"error", "erro"}, {"info", "info"}};
    for (const nlohmann::json& c : comandos.list()) {
        if (c["cmd"] == "alert") out.push_back(tipos.at(c["kind"]) + ": " + c["text"].get<std::string>());
        if (c["cmd"] == "ask") out.push_back("pergunta: " + c["text"].get<std::string>());
        if (c["cmd"] == "growl") out.push_back("growl " + tipos.at(c["kind"]) + ": " + c["text"].get<std::string>());
    }
    return out;
}

nlohmann::json DesignerScreens::estado() const {
    nlohmann::json ultimo;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "script" && c["code"].get<std::string>().starts_with("vbi.cadastro.atualiza(")) ultimo = argumento(c["code"]);
    return ultimo;
}

std::vector<std::string> DesignerScreens::listadas() const {
    std::vector<std::string> out;
    const nlohmann::json atual = estado();  // the loop must not outlive the state it walks
    for (const nlohmann::json& linha : atual["linhas"]) out.push_back(linha["DESCRICAO"]);
    std::sort(out.begin(), out.end());
    return out;
}

nlohmann::json DesignerScreens::chamada(const std::string& funcao) const {
    nlohmann::json ultimo;
    for (const nlohmann::json& c : comandos.list()) {
        const std::string codigo = c.value("code", "");
        if (c["cmd"] == "script" && codigo.find("]." + funcao + "(") != std::string::npos) {
            // Skips the "].", the name and the "(", which is funcao.size() + 3 characters. For
            // example, "x[1].linhas([1,2]);" gives [1,2]. The last matching script wins.
            const size_t inicio = codigo.find("]." + funcao + "(") + funcao.size() + 3;
            ultimo = nlohmann::json::parse(codigo.substr(inicio, codigo.rfind(");") - inicio));
        }
    }
    return ultimo;
}

long long DesignerScreens::categoria(const std::string& descricao) {
    // The ID comes from proximoID and is returned so tests can link rows to it.
    const long long id = proximoID(db());
    db::Query q("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (:ID, :D)");
    q.param("ID", db::SqlValue::integer(id)).text("D", descricao);
    db().execute(q);
    return id;
}

long long DesignerScreens::consulta(const std::string& descricao, long long idCategoria, const std::string& sql) {
    const long long id = proximoID(db());
    // FILTRO 0 makes this a catalogue query, not a filter list.
    db::Query q("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO) VALUES (:ID, :D, :Q, :C, 0)");
    q.param("ID", db::SqlValue::integer(id)).text("D", descricao).text("Q", sql).param("C", db::SqlValue::integer(idCategoria));
    db().execute(q);
    return id;
}

}  // namespace vbi::test
