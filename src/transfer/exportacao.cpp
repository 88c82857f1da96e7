/*
 * Drives the export screen. It lists the dashboards matching the typed description and category,
 * exports the ticked ones to a downloadable file, and imports an uploaded dashboard file. Each
 * listing adds its IDs to oferecidos_, and exporta accepts only IDs found there. Both exporta and
 * importa hand their database work to emSegundoPlano. That work returns a Conclusao, a callback
 * later run with a web::Context that shows alerts, offers or drops the download, and refreshes the
 * list and menu. The work lambdas capture copies of what they need plus a reference to the
 * database, and never the screen itself.
 */
#include "transfer/exportacao.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "navigation/main_window.hpp"
#include "transfer/export_dashboard.hpp"
#include "transfer/import_dashboard.hpp"
#include "transfer/zip_file.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"
#include "web/upload.hpp"

namespace vbi::transfer {

namespace {

// A dashboard file is a few hundred kilobytes at most; this leaves room for long query texts.
constexpr std::size_t kTamanhoMaximoArquivo = 8 * 1024 * 1024;
static_assert(kTamanhoMaximoArquivo <= web::kLargestUpload, "the upload route must carry a whole dashboard file");

// Empty text matches every row, and "ven" becomes "%ven%". Both sides are upper-cased in the
// query, so the match ignores case, and a % or _ typed by the user acts as a LIKE wildcard.
std::string padrao(const std::string& digitado) { return digitado.empty() ? "%%" : "%" + digitado + "%"; }

// The ticked IDs in the order they were ticked, each one the list offered.
std::vector<long long> marcados(const std::string& texto, const std::set<long long>& oferecidos) {
    // Example: "12,7,12" gives [12, 7]. A part that is not wholly a number, such as "1a" or the
    // empty part in "1,,2", rejects the whole request with the same message as an ID never
    // offered.
    std::vector<long long> ids;
    std::istringstream in(texto);
    for (std::string parte; std::getline(in, parte, ',');) {
        long long id = 0;
        try {
            std::size_t usados = 0;
            id = std::stoll(parte, &usados);
            if (usados != parte.size()) throw std::invalid_argument(parte);
        } catch (const std::exception&) {
            throw web::UserError("Dashboard inválida.");
        }
        if (!oferecidos.count(id)) throw web::UserError("Dashboard inválida.");
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

// The process ID and a counter shared by every call keep the names distinct across processes and
// calls.
std::filesystem::path arquivoTemporario(const std::filesystem::path& pasta, const std::string& extensao) {
    static std::atomic<unsigned long long> contador{0};
    std::filesystem::create_directories(pasta);
    return pasta / ("exportacao-" + std::to_string(::getpid()) + "-" + std::to_string(++contador) + extensao);
}

}  // namespace

// These are the event names the page sends; importa receives the uploaded file.
TfmExportacao::TfmExportacao() {
    on("filtra", &TfmExportacao::filtra);
    on("exporta", &TfmExportacao::exporta);
    onUpload("importa", &TfmExportacao::importa);
}

// oferecidos_ only grows here; each ID is sent to the page as a string.
nlohmann::json TfmExportacao::linhas(web::Context& ctx) {
    db::Query q("SELECT CD.ID, CD.DESCRICAO, CD.ID_CATEGORIA, CC.DESCRICAO AS CATEGORIA, CD.TIMER"
                " FROM CADDASHBOARD CD, CADCATEGORIA CC"
                " WHERE CD.ID_CATEGORIA = CC.ID AND UPPER(CD.DESCRICAO) LIKE UPPER(:DESCRICAO)"
                " AND UPPER(CC.DESCRICAO) LIKE UPPER(:CATEGORIA) ORDER BY CD.ID");
    q.text("DESCRICAO", padrao(descricao_));
    q.text("CATEGORIA", padrao(categoria_));
    nlohmann::json lista = nlohmann::json::array();
    for (const auto row : ctx.db().open(q)) {
        oferecidos_.insert(row["ID"].asInt());
        lista.push_back({{"id", std::to_string(row["ID"].asInt())}, {"descricao", row["DESCRICAO"].str()}, {"categoria", row["CATEGORIA"].str()}});
    }
    return lista;
}

std::string TfmExportacao::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("descricao", descricao_);
    data.set("categoria", categoria_);
    data.set("screenId", id());
    data.set("tamanhoMaximo", std::to_string(kTamanhoMaximoArquivo));
    data.set("idJson", web::scriptJson(id()));
    // Because linhas is called here, rendering also records the offered IDs.
    data.set("linhasJson", web::scriptJson(linhas(ctx)));
    return web::renderTemplate("transfer/exportacao", data);
}

// Only the rows change: the ticks, their order and the fields of the page stay as the user left them.
void TfmExportacao::enviaLinhas(web::Context& ctx) {
    ctx.browser().script("vbi.telas[" + web::scriptJson(id()) + "].linhas(" + web::scriptJson(linhas(ctx)) + ");");
}

void TfmExportacao::filtra(web::Context& ctx, const web::Event& e) {
    descricao_ = e.param("DESCRICAO");
    categoria_ = e.param("CATEGORIA");
    enviaLinhas(ctx);
}

void TfmExportacao::exporta(web::Context& ctx, const web::Event& e) {
    // An empty ids parameter yields no parts and ends in the message below.
    const auto ids = marcados(e.param("ids"), oferecidos_);
    if (ids.empty()) throw web::UserError("Nenhuma dashboard selecionada.");
    // Any value other than "1" exports copies.
    const bool exportaId = e.param("exportaId") == "1";
    ctx.exigeVagaSegundoPlano();  // before a file is reserved for the work
    // The session owns the file from now on: it goes with the session even
    // when the screen closes before the file is offered.
    const std::filesystem::path caminho = arquivoTemporario(ctx.config().tempFolder(), ids.size() == 1 ? ".txt" : ".zip");
    ctx.reserveDownload(caminho);
    // The files are written off the request; the work reaches only the pool
    // and that file, and its completion only the browser.
    ctx.emSegundoPlano(id(), [ids, exportaId, &banco = ctx.db(), caminho]() -> web::Conclusao {
        std::vector<ArquivoPainel> arquivos;
        std::string semIndicadores;
        std::string erro;
        try {
            for (long long id : ids) {
                // One snapshot per dashboard: its rows agree with each other.
                std::optional<ArquivoPainel> lido;
                banco.transaction([&](db::Executor& tx) { lido = exportaPainel(tx, id, exportaId); });
                // A dashboard without widgets gives nullopt, and its ID goes into the information
                // message.
                if (lido) arquivos.push_back(std::move(*lido));
                else semIndicadores += (semIndicadores.empty() ? "" : ", ") + std::to_string(id);
            }
        } catch (const std::exception& ex) {
            // The first error stops the loop, and the files already read are dropped, since the
            // conclusion then shows only the error.
            erro = ex.what();
        }
        std::string nome, tipo, falhou;
        if (erro.empty() && !arquivos.empty()) {
            std::string conteudo;
            // One dashboard gives its own text and file name; several go into one zip named
            // Dashboards.zip, with each file's own name inside.
            if (arquivos.size() == 1) {
                conteudo = arquivos.front().texto;
                nome = arquivos.front().nomeArquivo;
                tipo = "text/plain; charset=us-ascii";
            } else {
                std::vector<EntradaZip> entradas;
                for (const auto& a : arquivos) entradas.push_back({a.nomeArquivo, a.texto});
                conteudo = arquivoZip(entradas);
                nome = "Dashboards.zip";
                tipo = "application/zip";
            }
            std::ofstream out(caminho, std::ios::binary);
            out << conteudo;
            // A failed write names every dashboard in the file, since they all share it.
            if (!out.flush()) {
                for (const auto& a : arquivos) falhou += (falhou.empty() ? "" : ", ") + a.descricao;
            }
        }
        // This runs later with a context of its own; what it captures are copies of this work's
        // results.
        return [=](web::Context& c) {
            // No partial file stays behind, nor one with nothing to offer.
            if (!erro.empty() || !falhou.empty() || arquivos.empty()) c.dropDownload(caminho);
            if (!erro.empty()) {
                c.browser().alert(web::AlertKind::Error, erro);
                return;
            }
            if (!falhou.empty()) {
                c.browser().alert(web::AlertKind::Error, "Falha na exportação do painel: " + falhou + " !");
                return;
            }
            // The note on dashboards without widgets can come before a download of the others.
            if (!semIndicadores.empty())
                c.browser().alert(web::AlertKind::Info, "Dashboard sem indicadores, não exportada (ID " + semIndicadores + ").");
            if (!arquivos.empty()) c.offerDownload(caminho, nome, tipo);
        };
    });
}

void TfmExportacao::importa(web::Context& ctx, const web::Event& e) {
    // The size is checked before any work starts, against the same limit the page receives as
    // tamanhoMaximo.
    if (e.file->bytes.size() > kTamanhoMaximoArquivo) throw web::UserError("Erro na abertura do arquivo !");
    // The file's bytes, the user, the new name and the screen ID are copied, so the work needs
    // neither the request nor the screen.
    ctx.emSegundoPlano(id(), [texto = e.file->bytes, usuario = ctx.valores().UsuarioLogado, novoNome = e.param("trocaNome"),
                              &banco = ctx.db(), telaId = id()]() -> web::Conclusao {
        std::string mensagem;
        bool falhou = false;
        try {
            const ResultadoImportacao r = importaPainel(banco, usuario, texto, novoNome);
            if (r.criou) {
                mensagem = "Dashboard importada: " + r.nomeDashboard + " (ID " + std::to_string(r.idDashboard) +
                           "). Ela já está no menu Dashboards para você.";
            } else {
                mensagem = "Dashboard atualizada.";
            }
            // The importer's report lines follow the headline, one per line.
            for (const auto& linha : r.relato) mensagem += "\n" + linha;
        } catch (const std::exception& ex) {
            falhou = true;
            mensagem = ex.what();
        }
        return [=](web::Context& c) {
            c.browser().alert(falhou ? web::AlertKind::Error : web::AlertKind::Success, mensagem);
            // The list shows what came in, and the menu the option it made or renamed.
            if (auto* tela = dynamic_cast<TfmExportacao*>(c.session().find(telaId))) tela->enviaLinhas(c);
            // The menu reloads only after a successful import, and only when the session's main
            // window is found.
            if (!falhou)
                if (nav::TMainForm* janela = nav::TMainForm::daSessao(c)) janela->recarregaMenu(c);
        };
    });
}

VBI_REGISTER_SCREEN(TfmExportacao);

}  // namespace vbi::transfer
