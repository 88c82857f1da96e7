#include "database/shared_reads.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/metrics.hpp"
#include "database/error.hpp"
#include "database/read_only_run.hpp"

namespace vbi::db {
namespace {

// How soon a run nobody holds any more is cancelled, and a caller that left
// stops waiting.
constexpr std::chrono::milliseconds kVigia{100};

// Where a read goes, named in its key. The reads that may be answered from
// kept rows may as well be answered by a standby: both show rows a little
// older than the primary's (the lag is bounded by the standbys' health
// check). The others (designers' canvases) stay on the primary. Which standby
// serves does not matter to the key, and with none in health the primary
// serves the same key.
Destino destinoDe(const PoliticaLeitura& politica) {
    return politica.uso == UsoCache::Nenhum ? Destino::Principal : Destino::Leitura;
}

const char* nomeDoAlvo(Destino destino) { return destino == Destino::Principal ? "principal" : "leitura"; }

// Each part with its length, so that no two statements make the same key.
std::string chaveDe(const std::string& alvo, const BoundStatement& enviado) {
    std::string chave = alvo + '\n' + std::to_string(enviado.sql.size()) + ':' + enviado.sql;
    for (const SqlValue& valor : enviado.values) {
        chave += static_cast<char>('0' + static_cast<int>(valor.kind()));
        chave += std::to_string(valor.wireText().size()) + ':' + valor.wireText();
    }
    return chave;
}

// What the rows take in memory: every value, its place in the result, the columns.
long long tamanhoAproximado(const ResultSet& linhas) {
    long long bytes = 0;
    const int colunas = static_cast<int>(linhas.columns().size());
    for (const Column& coluna : linhas.columns()) bytes += static_cast<long long>(sizeof(Column) + coluna.name.size());
    for (int linha = 0; linha < linhas.size(); ++linha)
        for (int coluna = 0; coluna < colunas; ++coluna)
            bytes += static_cast<long long>(16 + linhas.value(linha, coluna).size());
    return bytes;
}

metrics::Counter& acertos() {
    static metrics::Counter& c = metrics::counter("vbi_query_cache_hits_total", "Dashboard reads answered from the result cache");
    return c;
}

metrics::Counter& faltas() {
    static metrics::Counter& c =
        metrics::counter("vbi_query_cache_misses_total", "Dashboard reads the result cache could not answer");
    return c;
}

metrics::Counter& despejos() {
    static metrics::Counter& c = metrics::counter(
        "vbi_query_cache_evictions_total", "Kept rows dropped from the result cache to stay within CacheConsultasMB");
    return c;
}

metrics::Counter& compartilhadas() {
    static metrics::Counter& c = metrics::counter(
        "vbi_analyst_statements_shared_total", "Analysts' reads answered by a run already on its way for someone else");
    return c;
}

metrics::Counter& canceladas() {
    static metrics::Counter& c =
        metrics::counter("vbi_analyst_statements_cancelled_total", "Analysts' statements cancelled because nobody waited any more");
    return c;
}

}  // namespace

struct LeiturasCompartilhadas::Corrida {
    std::vector<std::weak_ptr<const void>> donos;
    PedidoCancelamento cancelamento;
    bool guarda = false;      // someone asked to keep the rows
    long long bytesMaximos = 0;
    bool abandonada = false;  // nobody held it any more: cancelled
    bool pronta = false;
    Leitura leitura;
    std::optional<DbError> erro;
};

LeiturasCompartilhadas::LeiturasCompartilhadas(Database& db, int limite) : db_(db), limite_(std::max(1, limite)) {
    vigia_ = std::thread([this] { vigia(); });
}

LeiturasCompartilhadas::~LeiturasCompartilhadas() {
    {
        std::lock_guard lock(mutex_);
        parando_ = true;
    }
    acordaVigia_.notify_all();
    vigia_.join();
}

Leitura LeiturasCompartilhadas::le(const Query& query, int segundos, const PoliticaLeitura& politica) {
    const auto chamador = std::make_shared<char>();
    return le(query, segundos, politica, chamador);
}

Leitura LeiturasCompartilhadas::le(const Query& query, int segundos, const PoliticaLeitura& politica,
                                   std::weak_ptr<const void> dono) {
    const std::string chave = chaveDe(nomeDoAlvo(destinoDe(politica)), query.bind());
    const bool comCache = politica.uso != UsoCache::Nenhum && politica.segundosCache > 0 && politica.bytesCache > 0;
    std::unique_lock lock(mutex_);
    if (comCache && politica.uso == UsoCache::Aceita) {
        if (const Guardada* achada = guardada(chave, politica.segundosCache)) {
            acertos().add();
            return {achada->linhas, achada->lidaEm, false};
        }
        faltas().add();
    }
    auto [emVoo, nova] = emVoo_.try_emplace(chave);
    if (nova) emVoo->second = std::make_shared<Corrida>();
    const std::shared_ptr<Corrida> corrida = emVoo->second;
    corrida->donos.push_back(dono);
    if (comCache) {
        corrida->guarda = true;
        corrida->bytesMaximos = politica.bytesCache;
    }
    if (!nova) {
        compartilhadas().add();
        return aguarda(lock, *corrida, dono);
    }
    acordaVigia_.notify_all();
    return executa(lock, chave, corrida, query, segundos, destinoDe(politica));
}

Leitura LeiturasCompartilhadas::executa(std::unique_lock<std::mutex>& lock, const std::string& chave,
                                         const std::shared_ptr<Corrida>& corrida, const Query& query, int segundos,
                                         Destino destino) {
    const auto conclui = [&] {
        corrida->pronta = true;
        const auto emVoo = emVoo_.find(chave);
        if (emVoo != emVoo_.end() && emVoo->second == corrida) emVoo_.erase(emVoo);
        mudou_.notify_all();
    };
    // The queue: as long as a connection of the analysts' pool would be waited for.
    const bool temVez = mudou_.wait_for(lock, std::chrono::seconds(Database::kLeaseWaitSeconds),
                                        [&] { return enviadas_ < limite_ || corrida->abandonada; });
    if (!temVez || corrida->abandonada) {
        corrida->erro = corrida->abandonada ? DbError(kLeituraCancelada, "57014")
                                            : DbError("Todas as conexões com o banco de dados estão ocupadas", "53300");
        conclui();
        throw *corrida->erro;
    }
    ++enviadas_;
    lock.unlock();
    std::optional<ResultSet> linhas;
    try {
        linhas = executaLeitura(db_, query, segundos, destino, &corrida->cancelamento);
    } catch (const DbError& e) {
        corrida->erro = e;
    }
    const auto lidaEm = std::chrono::system_clock::now();
    lock.lock();
    --enviadas_;
    if (linhas) {
        corrida->leitura = {std::make_shared<const ResultSet>(std::move(*linhas)), lidaEm, false};
        if (corrida->guarda && !corrida->abandonada) guarda(chave, corrida->leitura, corrida->bytesMaximos);
    }
    conclui();
    if (corrida->erro) throw *corrida->erro;
    Leitura propria = corrida->leitura;
    propria.enviada = true;
    return propria;
}

Leitura LeiturasCompartilhadas::aguarda(std::unique_lock<std::mutex>& lock, Corrida& corrida, const std::weak_ptr<const void>& dono) {
    while (!corrida.pronta) {
        if (dono.expired()) throw DbError(kLeituraCancelada, "57014");
        mudou_.wait_for(lock, kVigia);
    }
    if (corrida.erro) throw *corrida.erro;
    return corrida.leitura;
}

const LeiturasCompartilhadas::Guardada* LeiturasCompartilhadas::guardada(const std::string& chave, int segundos) {
    const auto it = cache_.find(chave);
    if (it == cache_.end() || std::chrono::steady_clock::now() - it->second.validaDesde >= std::chrono::seconds(segundos))
        return nullptr;
    recentes_.splice(recentes_.begin(), recentes_, it->second.recente);
    return &it->second;
}

void LeiturasCompartilhadas::guarda(const std::string& chave, const Leitura& leitura, long long bytesMaximos) {
    if (const auto antiga = cache_.find(chave); antiga != cache_.end()) esquece(antiga);
    const long long bytes = tamanhoAproximado(*leitura.linhas) + static_cast<long long>(chave.size());
    if (bytes > bytesMaximos) return;  // rows larger than the whole cache are only shared
    while (bytes_ + bytes > bytesMaximos && !recentes_.empty()) {
        esquece(cache_.find(recentes_.back()));
        despejos().add();
    }
    recentes_.push_front(chave);
    cache_.emplace(chave, Guardada{leitura.linhas, leitura.lidaEm, std::chrono::steady_clock::now(), bytes, recentes_.begin()});
    bytes_ += bytes;
}

void LeiturasCompartilhadas::esquece(std::unordered_map<std::string, Guardada>::iterator it) {
    bytes_ -= it->second.bytes;
    recentes_.erase(it->second.recente);
    cache_.erase(it);
}

long long LeiturasCompartilhadas::bytesEmCache() {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void LeiturasCompartilhadas::vigia() {
    std::unique_lock lock(mutex_);
    while (!parando_) {
        if (emVoo_.empty()) {
            acordaVigia_.wait(lock, [&] { return parando_ || !emVoo_.empty(); });
            continue;
        }
        acordaVigia_.wait_for(lock, kVigia);
        std::vector<std::shared_ptr<Corrida>> largadas;
        for (auto it = emVoo_.begin(); it != emVoo_.end();) {
            Corrida& corrida = *it->second;
            std::erase_if(corrida.donos, [](const std::weak_ptr<const void>& d) { return d.expired(); });
            if (!corrida.donos.empty()) {
                ++it;
                continue;
            }
            // Whoever asks for these rows from now on starts a run of their own.
            corrida.abandonada = true;
            largadas.push_back(it->second);
            it = emVoo_.erase(it);
        }
        if (largadas.empty()) continue;
        mudou_.notify_all();
        lock.unlock();
        for (const auto& corrida : largadas) {
            corrida->cancelamento.cancela();
            canceladas().add();
        }
        lock.lock();
    }
}

namespace {

struct Registro {
    std::mutex mutex;
    std::map<const Database*, std::unique_ptr<LeiturasCompartilhadas>> porBanco;
};

// Never destroyed: a database may be freed while the process exits.
Registro& registro() {
    static Registro* r = new Registro;
    return *r;
}

}  // namespace

// Two connections fewer than the analysts' pool holds: the designers' test
// runs and the notifications, which never queue here, always find one.
LeiturasCompartilhadas& leiturasDe(Database& db) {
    Registro& r = registro();
    std::lock_guard lock(r.mutex);
    std::unique_ptr<LeiturasCompartilhadas>& leituras = r.porBanco[&db];
    if (!leituras) leituras = std::make_unique<LeiturasCompartilhadas>(db, db.analysts().poolSize() - 2);
    return *leituras;
}

void esqueceLeiturasDe(const Database& db) {
    std::unique_ptr<LeiturasCompartilhadas> largadas;
    {
        Registro& r = registro();
        std::lock_guard lock(r.mutex);
        const auto it = r.porBanco.find(&db);
        if (it == r.porBanco.end()) return;
        largadas = std::move(it->second);
        r.porBanco.erase(it);
    }
}

}  // namespace vbi::db
