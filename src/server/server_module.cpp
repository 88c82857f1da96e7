#include "server/server_module.hpp"

#include <csignal>
#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <thread>

#include "common/standby_settings.hpp"
#include "database/error.hpp"
#include "database/standbys.hpp"
#include "database/updater.hpp"
#include "notifications/notification_timer.hpp"
#include "server/saude.hpp"
#include "server/web_front.hpp"

namespace vbi {
namespace {

constexpr int kRequestTimeoutMs = 80000;
// A client that stops sending (half a request, a body that trickles) holds a
// worker thread: it gets this long between two packets, far less than a
// running request gets to answer.
constexpr long long kReadTimeoutSeconds = 10;
// A page and its files come over a few kept-alive connections; cpp-httplib
// would close each after 5 requests.
constexpr size_t kRequestsPerConnection = 1000;
// How soon the registry rows of a process that died are closed.
constexpr std::chrono::milliseconds kOrphanSweepInterval{60000};

// Blocks SIGINT, SIGTERM and SIGHUP in every thread and waits for them on one thread of
// its own, which then stops the HTTP server so that shutdown runs in order.
std::thread stopOnSignal(httplib::Server& http) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return std::thread([&http, signals] {
        int received = 0;
        sigwait(&signals, &received);
        spdlog::info("sinal {} recebido: encerrando o servidor", received);
        http.stop();
    });
}

}  // namespace

ServerModule::ServerModule(StartOptions options)
    : options_(std::move(options)), http_(std::make_unique<httplib::Server>()) {}

ServerModule::~ServerModule() = default;

void ServerModule::configure() {
    ConfigLoad load = carregaConfiguracao(options_.configFile, options_.filesFolder);
    config_ = std::move(load.config);
    if (!load.fileFound) spdlog::warn("arquivo de configuração não encontrado: {}", options_.configFile.string());
    if (load.error) spdlog::error("{}", *load.error);
    database_ = std::make_unique<db::Database>(config_.database, config_.poolSize, config_.analysts);
    if (config_.analysts.login)
        spdlog::info("consultas dos analistas com o login '{}' ({} conexões)", config_.analysts.login->user,
                     config_.analysts.size);
    else
        spdlog::warn("UsuarioConsultas não definido: as consultas dos analistas usam o login do servidor ({} conexões, "
                     "reiniciadas após cada consulta)", config_.analysts.size);
    if (const std::vector<db::ConnectionSettings> standbys = standbysConfiguradas(config_); !standbys.empty()) {
        const std::chrono::seconds atraso = atrasoMaximoLeitura(config_);
        standbys_ = std::make_unique<db::Standbys>(*database_, standbys, config_.analysts.size, atraso);
        spdlog::info("consultas dos analistas em {} réplica(s) de leitura com até {} s de atraso", standbys.size(),
                     atraso.count());
    }
}

void ServerModule::updateSchema() {
    try {
        db::Atualizador atualizador(*database_, config_.logFolder());
        atualizador.atualizaBanco();
        schemaFailed_ = atualizador.houveErros();
    } catch (const std::exception& e) {
        spdlog::error("Erro ao atualizar o banco de dados: {}", e.what());
        schemaFailed_ = true;
    }
}

void ServerModule::configureHttp() {
    httplib::Server& http = *http_;
    const int workers = config_.workerThreads;
    http.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
    http.set_read_timeout(static_cast<time_t>(configuracaoPositiva(config_, "TempoLimiteLeitura", kReadTimeoutSeconds)), 0);
    http.set_write_timeout(0, kRequestTimeoutMs * 1000);
    http.set_keep_alive_max_count(kRequestsPerConnection);
    // Headers and body leave in separate writes: without this, a client that
    // delays its acknowledgement holds every small answer back for ~40 ms.
    http.set_tcp_nodelay(true);
    // Without SO_REUSEPORT, so that a second server on the same port fails to
    // start instead of silently sharing the requests.
    http.set_socket_options([this](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = sock;
    });
    web_ = std::make_unique<WebFront>(http, *database_, config_);
}

void ServerModule::closeOpenSessions() {
    try {
        web_->registry().encerraSessoesDaInstancia();
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
    }
}

void ServerModule::closeOrphanSessions() {
    try {
        if (const long long closed = web_->registry().retentaEncerramentos())
            spdlog::info("{} sessões encerradas durante uma falha do banco de dados marcadas como fechadas", closed);
    } catch (const std::exception& e) {
        spdlog::warn("sessões encerradas durante uma falha do banco de dados ainda abertas no registro: {}", e.what());
    }
    try {
        if (const long long closed = web_->registry().encerraSessoesOrfas())
            spdlog::info("{} sessões de processos encerrados marcadas como fechadas", closed);
    } catch (const std::exception& e) {
        spdlog::warn("sessões de processos encerrados não verificadas: {}", e.what());
    }
}

void ServerModule::joinCluster() {
    web_->registry().ouveEncerramentos();
    saude_ = std::make_unique<Saude>(*database_, web_->application().sessions(), identificacaoProcesso(config_), schemaFailed_);
    saude_->instala(*http_);
    if (const std::string endereco = config_.setting("EnderecoMetricas"); !endereco.empty()) saude_->publicaMetricas(endereco);
}

int ServerModule::run() {
    configure();
    updateSchema();
    configureHttp();
    joinCluster();
    // Before serving: this process registers itself and closes what dead ones left open.
    closeOrphanSessions();
    std::thread signalWaiter = stopOnSignal(*http_);
    // Started after the signal mask is set, so that these threads never take SIGTERM themselves.
    notificationTimer_ = std::make_unique<notifications::TimerNotificacao>(*database_, config_);
    notificationTimer_->habilita();
    orphanSweep_ = std::make_unique<TarefaPeriodica>(kOrphanSweepInterval, [this] { closeOrphanSessions(); });
    orphanSweep_->inicia();
    if (standbys_) {
        standbyChecks_ = std::make_unique<TarefaPeriodica>(db::Standbys::kIntervaloVerificacao, [this] { standbys_->verifica(); });
        standbyChecks_->inicia();
    }
    bool listened = http_->bind_to_port(config_.listenAddress, config_.effectivePort());
    if (listened) {
        // cpp-httplib asks for a queue of 5 pending connections; a burst of
        // clients (phones logging in at shift change) needs the system's maximum.
        ::listen(listenSocket_, SOMAXCONN);
        spdlog::info("VeltrimaxBI ouvindo em {}:{}", config_.listenAddress, config_.effectivePort());
        listened = http_->listen_after_bind();
    }
    if (!listened) {
        spdlog::error("não foi possível ouvir na porta {}", config_.effectivePort());
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
    }
    signalWaiter.join();
    notificationTimer_->para();
    orphanSweep_->para();
    if (standbyChecks_) standbyChecks_->para();
    closeOpenSessions();
    spdlog::info("servidor encerrado");
    return listened ? 0 : 1;
}

}  // namespace vbi
