#pragma once
// The analysts' reads of one process, shared. A statement already on its way
// for someone else with the same final text, the same bound values and the
// same target is not sent again: the later caller waits for that run and gets
// the same rows, shared and never copied. Statements that depend on the user
// differ in their text or values, so nothing crosses users that should not.
//
// Rows of the screens that allow it (UsoCache) are also kept for a while in
// memory under the same key, least recently used out first beyond the size
// bound. Each answer says when its rows were read from the database.
//
// A run whose callers all left (its screen closed, its session ended, a newer
// run replaced it) is cancelled on the database instead of running to its
// time-out. At most `limite` statements are on their way at once; the others
// wait their turn here, in front of the analysts' pool.
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "database/database.hpp"
#include "database/read_target.hpp"

namespace vbi::db {

enum class UsoCache {
    Nenhum,  // neither answered from the cache nor kept in it (designers' canvases)
    Aceita,  // rows read less than the cache period ago answer; fresh rows are kept
    Renova,  // always read again; the fresh rows replace the kept ones ("Atualizar")
};

struct PoliticaLeitura {
    UsoCache uso = UsoCache::Nenhum;
    int segundosCache = 0;    // how long kept rows answer; 0 keeps nothing
    long long bytesCache = 0;  // the bound of the memory kept rows take
};

struct Leitura {
    std::shared_ptr<const ResultSet> linhas;
    std::chrono::system_clock::time_point lidaEm;  // when the database answered them
    bool enviada = false;                          // this caller's own run sent the statement
};

class LeiturasCompartilhadas {
public:
    LeiturasCompartilhadas(Database& db, int limite);
    ~LeiturasCompartilhadas();
    LeiturasCompartilhadas(const LeiturasCompartilhadas&) = delete;
    LeiturasCompartilhadas& operator=(const LeiturasCompartilhadas&) = delete;

    // The rows of `query`, run read-only under `segundos` of time-out when
    // neither the cache nor a run on its way answers. The caller holds the run
    // for as long as it waits.
    Leitura le(const Query& query, int segundos, const PoliticaLeitura& politica);
    // The same for a caller that may leave while it waits: it holds the run
    // only while `dono` lives, and once it is gone the wait ends with
    // kLeituraCancelada.
    Leitura le(const Query& query, int segundos, const PoliticaLeitura& politica, std::weak_ptr<const void> dono);

    long long bytesEmCache();
    int limite() const { return limite_; }

private:
    struct Corrida;
    struct Guardada {
        std::shared_ptr<const ResultSet> linhas;
        std::chrono::system_clock::time_point lidaEm;
        std::chrono::steady_clock::time_point validaDesde;
        long long bytes;
        std::list<std::string>::iterator recente;
    };

    Leitura executa(std::unique_lock<std::mutex>& lock, const std::string& chave, const std::shared_ptr<Corrida>& corrida,
                    const Query& query, int segundos, Destino destino);
    Leitura aguarda(std::unique_lock<std::mutex>& lock, Corrida& corrida, const std::weak_ptr<const void>& dono);
    const Guardada* guardada(const std::string& chave, int segundos);
    void guarda(const std::string& chave, const Leitura& leitura, long long bytesMaximos);
    void esquece(std::unordered_map<std::string, Guardada>::iterator it);
    // Watches the runs on their way and cancels those nobody holds any more.
    void vigia();

    Database& db_;
    const int limite_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    std::condition_variable acordaVigia_;
    std::map<std::string, std::shared_ptr<Corrida>> emVoo_;
    int enviadas_ = 0;  // statements on their way now
    std::unordered_map<std::string, Guardada> cache_;
    std::list<std::string> recentes_;  // the kept keys, most recently used first
    long long bytes_ = 0;
    bool parando_ = false;
    std::thread vigia_;
};

// The reads of that database, made on its first use and dropped with it.
LeiturasCompartilhadas& leiturasDe(Database& db);
void esqueceLeiturasDe(const Database& db);

}  // namespace vbi::db
