// A dashboard capture of 1 MB whose PNG header declares 20,000 x 20,000
// pixels, sent to the sharing panel as the page sends it. Prints the
// process's resident memory before and after the attempt and its peak during
// it, against the raster a decoder would have allocated (goal: the attempt
// costs about the capture's own bytes, nowhere near the raster).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/base64.hpp"
#include "dashboard/share_panel.hpp"
#include "server/main_module.hpp"
#include "support/pictures.hpp"
#include "process_memory.hpp"
#include "support/test_database.hpp"

int main() {
    using namespace vbi;
    test::TestDatabase database("bench_imagem");
    ServerConfig config;
    config.dataFolder = std::filesystem::temp_directory_path() / ("vbi-imagem-bench-" + std::to_string(::getpid()));
    MainModule module;
    web::Session sessao("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "bench"});
    sessao.values.UsuarioLogado = "77";
    const dashboard::DashboardCompartilhado dash{"tela1", "500", "Vendas", ""};
    dashboard::PainelCompartilhar painel;

    constexpr std::uint32_t kLado = 20000;
    const std::string endereco =
        "data:image/png;base64," + base64(test::pngDeclarando(kLado, kLado, std::string(1024 * 1024, '\0')));
    web::Commands comandos;
    web::Context ctx(sessao, {database.db(), config, module}, comandos);
    web::Event pedido;
    pedido.params = {{"modo", "pdf"}};
    painel.pede(ctx, dash, pedido);
    web::Event captura;
    captura.params = {{"pedido", "1"}, {"base64Data", endereco}};

    const long antes = bench::residentKb();
    bench::resetPeak();
    const long picoAntes = bench::peakKb();
    painel.recebeImagem(ctx, dash, captura);
    const long depois = bench::residentKb();
    const long pico = bench::peakKb();
    std::string mensagem;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "growl") mensagem = c["text"].get<std::string>();

    const double rasterKb = static_cast<double>(kLado) * kLado * 3 / 1024;  // 8-bit RGB, as the header declares
    std::printf("capture: %zu KB of base64 declaring %u x %u pixels\n", endereco.size() / 1024, kLado, kLado);
    std::printf("answer: %s\n", mensagem.c_str());
    std::printf("resident before: %ld KB, after: %ld KB (after/before %.2f)\n", antes, depois, static_cast<double>(depois) / antes);
    std::printf("peak growth during the attempt: %ld KB; raster a decoder allocates: %.0f KB (growth/raster %.4f)\n",
                pico - picoAntes, rasterKb, (pico - picoAntes) / rasterKb);
    std::filesystem::remove_all(config.dataFolder);
    return 0;
}
