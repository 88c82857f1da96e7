/*
 * Wraps one libcurl easy handle per session. The constructor runs the process-wide init once, then
 * sets up the handle. perform() runs a transfer and keeps its error text, and appendToString
 * collects response bodies.
 */
#include "notifications/curl_session.hpp"

#include <mutex>
#include <stdexcept>

namespace vbi::notifications {
namespace {

void globalInit() {
    static std::once_flag once;
    // call_once makes the global init run once per process, even when sessions start on several
    // threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlSession::CurlSession() {
    globalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw std::runtime_error("não foi possível iniciar o cliente de rede");
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, buffer_);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
}

CurlSession::~CurlSession() { curl_easy_cleanup(curl_); }

CURLcode CurlSession::perform() {
    buffer_[0] = '\0';
    const CURLcode code = curl_easy_perform(curl_);
    error_ = code == CURLE_OK ? std::string() : (buffer_[0] ? std::string(buffer_) : curl_easy_strerror(code));
    return code;
}

size_t appendToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace vbi::notifications
