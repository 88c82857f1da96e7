#pragma once
// What a balancer and the operators ask a running process: `GET /ready` on
// the application's port (ready once the schema update succeeded and while the
// database answers; `/alive` stays the bare liveness check), and the metrics
// in Prometheus' text format at `GET /metrics` on an address of its own
// ("EnderecoMetricas"), which the balancer does not expose: behind it every
// request comes from loopback, so an address check on the application's port
// would open the metrics to everyone.
#include <memory>
#include <string>
#include <thread>

#include "database/database.hpp"
#include "web/session_store.hpp"

namespace httplib { class Server; }

namespace vbi {

class Saude {
public:
    static constexpr const char* kPronto = "pronto";
    static constexpr const char* kAtualizacaoFalhou = "a atualização do banco de dados falhou";
    static constexpr const char* kBancoInacessivel = "banco de dados inacessível";

    Saude(db::Database& db, web::SessionStore& sessoes, std::string nomeProcesso, bool atualizacaoFalhou);
    ~Saude();  // stops the metrics server

    // Adds GET /ready to the application's server.
    void instala(httplib::Server& http);
    // Starts answering GET /metrics on "host:port"; false when the address is
    // not of that form or cannot be listened on.
    bool publicaMetricas(const std::string& endereco);
    // Every metric of the process, as /metrics answers it.
    std::string metricas();

private:
    db::Database& db_;
    web::SessionStore& sessoes_;
    std::string nomeProcesso_;
    bool atualizacaoFalhou_;
    std::unique_ptr<httplib::Server> metricas_;
    std::thread servidorMetricas_;
};

}  // namespace vbi
