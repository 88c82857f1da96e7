// veltrimax-bi [--config FILE]
// Serves the web application; CONFIG.INI is read from beside the executable
// unless --config names another file.
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "server/server_module.hpp"

int main(int argc, char** argv) {
    const std::filesystem::path exeFolder = std::filesystem::canonical("/proc/self/exe").parent_path();
    vbi::StartOptions options{exeFolder / "CONFIG.INI", exeFolder / "files"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) {
            options.configFile = argv[++i];
        } else {
            std::cerr << "uso: veltrimax-bi [--config ARQUIVO]\n";
            return 2;
        }
    }
    return vbi::ServerModule(std::move(options)).run();
}
