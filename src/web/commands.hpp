#pragma once
// What the server asks the browser to do, in order, in answer to one request.
// The runtime script (files/js/veltrimaxBI-runtime.js) carries them out one
// after the other; an alert waits for its button before the next command runs.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vbi::web {

enum class AlertKind { Success, Error, Info };
enum class GrowlKind { Success, Error, Info };

struct WindowSize {
    int width = 0;   // pixels; ignored when maximised
    int height = 0;
    bool maximised = false;
    int percent = 0;  // of the browser's window on both sides, centred; instead of the pixels
};

class Commands {
public:
    // Modal boxes with one "OK" button.
    void alert(AlertKind kind, const std::string& text);
    // A question with "Sim" and "Não" (or the captions given); the answer comes
    // back to the screen as the event `onAnswer` with the parameter "resposta" =
    // "sim" (confirmed) or "nao".
    void ask(const std::string& text, const std::string& screenId, const std::string& onAnswer,
             const std::string& confirm = "Sim", const std::string& cancel = "Não");
    // Corner notices: 3000 ms for success and information, 8000 ms for errors.
    void growl(GrowlKind kind, const std::string& text);
    // The hold mask with a text over a screen (or the whole page when empty).
    void hold(const std::string& screenId, const std::string& text);
    void release(const std::string& screenId);
    // The main window's loading mask "Carregando..." ends with the response;
    // a screen can end it earlier.
    void endLoading();

    // Loads the files (in order, each once per page) before the next command runs.
    void load(const std::vector<std::string>& files);
    void openTab(const std::string& screenId, const std::string& caption, const std::string& html, bool closable);
    void activateTab(const std::string& screenId);
    void openWindow(const std::string& screenId, const std::string& title, const std::string& html, WindowSize size);
    void closeScreen(const std::string& screenId);   // tab or window
    void replace(const std::string& screenId, const std::string& html);
    void download(const std::string& url);
    void script(const std::string& code);            // server-built script only
    void navigate(const std::string& url);           // leaves the page (logout, session gone)

    // A widget on a screen (see files/js/veltrimaxBI-widgets.js): "init" draws
    // it in its frame, "update" gives it new data, "dispose" frees it. `data`
    // is JSON text the widget wrote itself (large tables are written once, not
    // built as a tree and dumped again).
    void widget(const std::string& op, const std::string& widgetId, const std::string& kind,
                const std::string& screenId, const std::string& data);

    // The session has background work whose commands will come: the runtime
    // keeps its long poll (POST /wait) open until they have all arrived.
    void waitBackground();
    // Adds the other list's commands after these.
    void append(const Commands& other);

    bool empty() const { return texts_.empty(); }
    bool navigates() const { return navigates_; }
    // The commands as a JSON array (read back from their text, for tests),
    // valid until the next command is added.
    const nlohmann::json& list() const;
    std::string arrayJson() const;
    std::string toJson() const;

private:
    void add(const nlohmann::json& command) { texts_.push_back(command.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)); }
    std::vector<std::string> texts_;  // each command as JSON text, in order
    bool navigates_ = false;
    mutable nlohmann::json read_;     // what list() read, and of how many commands
    mutable size_t readCount_ = static_cast<size_t>(-1);
};

}  // namespace vbi::web
