#pragma once
// `TModelCadNotificacao`: what the notification designer reads and writes
// besides the notification row itself. Each list follows the notification it
// is given; every write that touches several rows is one transaction, and IDs
// or keys sent by the browser are matched against these lists first.
#include <optional>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::notifications {

// A user as the designer shows it: never more than these columns of USUARIOS.
struct UsuarioLista {
    std::string chave;  // SEQ_PLA_USUARIO
    std::string nome;
    std::string email;
};

struct VinculoLista {
    long long id = 0;
    long long idConsulta = 0;
    std::string descricao;
};

struct OpcaoLista {
    std::string valor;
    std::string texto;
};

class TModelCadNotificacao {
public:
    explicit TModelCadNotificacao(db::Database& db) : db_(db) {}

    // Queries that may be linked: every one but the filter lists.
    std::vector<OpcaoLista> consultas();
    std::vector<VinculoLista> vinculos(long long idNotificacao);
    std::vector<UsuarioLista> destinatarios(long long idNotificacao);
    // Users that are not recipients of this notification yet.
    std::vector<UsuarioLista> usuariosDisponiveis(long long idNotificacao);
    // The same, among users with a registered phone; each user once.
    std::vector<UsuarioLista> usuariosComAparelho(long long idNotificacao);
    // Every dashboard option the user holds (favourites included), by menu,
    // and the stored choice even when the user no longer holds it.
    std::vector<OpcaoLista> paineis(const std::string& usuario, const std::string& guardado);

    void vinculaConsulta(long long idNotificacao, long long idConsulta);
    // The link and its filter values go together.
    void excluiVinculo(long long idNotificacao, long long idVinculo);
    // Adds a filter row for every parameter of the linked query that has none
    // (names as written, in order); all or nothing. Throws std::runtime_error
    // for a name NOTI_QUERY_FILTRO.MACRO_PARAM cannot hold.
    void adicionaFiltros(long long idNotificacao, long long idVinculo);
    // Each user once, however often given or already linked.
    void adicionaDestinatarios(long long idNotificacao, const std::vector<std::string>& usuarios);
    void removeDestinatarios(long long idNotificacao, const std::vector<std::string>& usuarios);
    // The filter values, the links and the recipients of a notification being deleted.
    static void excluiDependentes(db::Executor& tx, long long idNotificacao);

private:
    std::vector<UsuarioLista> usuarios(const std::string& sql, long long idNotificacao);
    db::Database& db_;
};

// MACRO_PARAM holds this many characters.
constexpr size_t kTamanhoParametro = 20;

}  // namespace vbi::notifications
