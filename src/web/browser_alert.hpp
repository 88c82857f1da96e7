#pragma once
// The record routines' message boxes, shown in the browser over one screen.
#include "common/record_routines.hpp"
#include "web/commands.hpp"

namespace vbi::web {

class BrowserAlert : public Alerta {
public:
    BrowserAlert(Commands& commands, std::string screenId) : commands_(commands), screenId_(std::move(screenId)) {}
    void sucesso(const std::string& texto) override { commands_.alert(AlertKind::Success, texto); }
    void erro(const std::string& texto) override { commands_.alert(AlertKind::Error, texto); }
    void pergunta(const std::string& texto, const std::string& aoResponder) override {
        commands_.ask(texto, screenId_, aoResponder);
    }

private:
    Commands& commands_;
    std::string screenId_;
};

}  // namespace vbi::web
