/*
 * Collects the browser commands of one response as JSON text. Each method except widget builds one
 * JSON object and stores its dump through add. widget instead writes its text directly so it can
 * splice in the data verbatim. arrayJson and toJson join the stored texts without parsing them
 * again, list parses them back only when the count has changed, and navigates_ records whether any
 * navigate was queued, including through append.
 */
#include "web/commands.hpp"

namespace vbi::web {
namespace {

constexpr int kGrowlMs = 3000;
constexpr int kGrowlErrorMs = 8000;

// An enum value outside the switch gets "info", as growlName does.
const char* alertName(AlertKind kind) {
    switch (kind) {
        case AlertKind::Success: return "success";
        case AlertKind::Error: return "error";
        case AlertKind::Info: return "info";
    }
    return "info";
}

const char* growlName(GrowlKind kind) {
    switch (kind) {
        case GrowlKind::Success: return "success";
        case GrowlKind::Error: return "error";
        case GrowlKind::Info: return "info";
    }
    return "info";
}

}  // namespace

void Commands::alert(AlertKind kind, const std::string& text) {
    add({{"cmd", "alert"}, {"kind", alertName(kind)}, {"text", text}});
}

void Commands::ask(const std::string& text, const std::string& screenId, const std::string& onAnswer,
                   const std::string& confirm, const std::string& cancel) {
    add({{"cmd", "ask"}, {"text", text}, {"screen", screenId}, {"event", onAnswer}, {"confirm", confirm}, {"cancel", cancel}});
}

void Commands::growl(GrowlKind kind, const std::string& text) {
    add({{"cmd", "growl"}, {"kind", growlName(kind)}, {"text", text},
         {"ms", kind == GrowlKind::Error ? kGrowlErrorMs : kGrowlMs}});
}

void Commands::hold(const std::string& screenId, const std::string& text) {
    add({{"cmd", "hold"}, {"screen", screenId}, {"text", text}});
}

void Commands::release(const std::string& screenId) { add({{"cmd", "release"}, {"screen", screenId}}); }

void Commands::endLoading() { add({{"cmd", "endLoading"}}); }

void Commands::load(const std::vector<std::string>& files) {
    // An empty list queues nothing, so a screen that needs no libraries sends no load command.
    if (!files.empty()) add({{"cmd", "load"}, {"files", files}});
}

void Commands::openTab(const std::string& screenId, const std::string& caption, const std::string& html, bool closable) {
    add({{"cmd", "openTab"}, {"screen", screenId}, {"caption", caption}, {"html", html}, {"closable", closable}});
}

void Commands::activateTab(const std::string& screenId) { add({{"cmd", "activateTab"}, {"screen", screenId}}); }

void Commands::openWindow(const std::string& screenId, const std::string& title, const std::string& html, WindowSize size) {
    add({{"cmd", "openWindow"}, {"screen", screenId}, {"title", title}, {"html", html},
         {"width", size.width}, {"height", size.height}, {"maximised", size.maximised}, {"percent", size.percent}});
}

void Commands::closeScreen(const std::string& screenId) { add({{"cmd", "close"}, {"screen", screenId}}); }

void Commands::replace(const std::string& screenId, const std::string& html) {
    add({{"cmd", "replace"}, {"screen", screenId}, {"html", html}});
}

void Commands::download(const std::string& url) { add({{"cmd", "download"}, {"url", url}}); }

void Commands::script(const std::string& code) { add({{"cmd", "script"}, {"code", code}}); }

void Commands::navigate(const std::string& url) {
    add({{"cmd", "navigate"}, {"url", url}});
    // Once set, the flag stays true for this list; append carries it over from the other list.
    navigates_ = true;
}

void Commands::widget(const std::string& op, const std::string& widgetId, const std::string& kind,
                      const std::string& screenId, const std::string& data) {
    // The object is dumped without "data", its closing brace is removed, and the data text is
    // appended as written. For example, with data [1,2] the result ends in
    // ..."screen":"s1","data":[1,2]}. Empty data becomes null. Any other data must already be
    // valid JSON text, or the joined array will not parse.
    std::string text = nlohmann::json{{"cmd", "widget"}, {"op", op}, {"id", widgetId}, {"kind", kind}, {"screen", screenId}}.dump();
    text.pop_back();  // the closing brace: the data goes in as written
    text += ",\"data\":";
    text += data.empty() ? "null" : data;
    text += '}';
    texts_.push_back(std::move(text));
}

void Commands::waitBackground() { add({{"cmd", "wait"}}); }

void Commands::append(const Commands& other) {
    texts_.insert(texts_.end(), other.texts_.begin(), other.texts_.end());
    navigates_ = navigates_ || other.navigates_;
}

std::string Commands::arrayJson() const {
    // Reserves two brackets plus each text and a comma for each. For texts of 10 and 5 characters
    // it reserves 19, and the output is 17.
    size_t size = 2;
    for (const std::string& text : texts_) size += text.size() + 1;
    std::string out;
    out.reserve(size);
    out += '[';
    for (size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0) out += ',';
        out += texts_[i];
    }
    out += ']';
    return out;
}

const nlohmann::json& Commands::list() const {
    // readCount_ starts at the largest size_t, so the first call always parses, even with no
    // commands. Commands are only ever added, so an unchanged count means the cache is still
    // current.
    if (readCount_ != texts_.size()) {
        read_ = nlohmann::json::parse(arrayJson());
        readCount_ = texts_.size();
    }
    return read_;
}

// The response body wraps the array under "commands".
std::string Commands::toJson() const { return "{\"commands\":" + arrayJson() + "}"; }

}  // namespace vbi::web
