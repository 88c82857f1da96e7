#pragma once
// A libcurl easy handle with its error text, for the mail and push clients.
#include <curl/curl.h>
#include <string>

namespace vbi::notifications {

class CurlSession {
public:
    CurlSession();  // throws std::runtime_error when libcurl cannot start
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    CURL* handle() { return curl_; }
    // Runs the transfer; the result code and, on failure, the best error text.
    CURLcode perform();
    const std::string& error() const { return error_; }

private:
    CURL* curl_ = nullptr;
    char buffer_[CURL_ERROR_SIZE] = {};
    std::string error_;
};

// Collects a response body (CURLOPT_WRITEFUNCTION with a std::string).
size_t appendToString(char* data, size_t size, size_t count, void* target);

}  // namespace vbi::notifications
