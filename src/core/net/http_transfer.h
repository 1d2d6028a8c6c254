// One HTTP GET (or POST) on a fresh libcurl handle, driven through the multi interface so that the
// host is pumped while the request waits for the network.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef void CURLSH; // as libcurl declares it

namespace sorvex {

class RunHost;

// The most a response body may hold once decoded. Real result pages are a few hundred KiB;
// anything far larger is not a page, and a small gzip body can decode to gigabytes.
inline constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
// The longest a request may take from start to end, however steadily bytes trickle in.
inline constexpr int kRequestTimeoutMs = 30000;

struct HttpRequest {
    std::string url;
    std::string userAgent;             // none when empty
    std::string referer;               // none when empty
    std::vector<std::string> headers;  // extra "Name: value" lines
    std::string acceptEncoding;        // e.g. "gzip, deflate"; such bodies are decoded
    bool followRedirects = true;
    // When set, a redirect is followed only to an address this accepts (the absolute
    // address the Location header leads to); any other ends the request unfollowed, before
    // anything is sent there (HttpResponse::refusedRedirect).
    std::function<bool(const std::string& url)> redirectAllowed;
    bool failOnHttpError = true;       // a status of 400 or more is a failure
    bool headersOnly = false;          // stop once the response headers are in
    CURLSH* cookieShare = nullptr;     // cookies through this store; none when null
    int readTimeoutMs = 3000;          // longest silence once the request is sent
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = kRequestTimeoutMs;   // longest whole request; 0: none
    std::size_t maxBodyBytes = kMaxBodyBytes; // a larger decoded body fails the request
    std::string caFile;                // extra CA certificates besides the system's
    std::string sourceAddress;         // the local address to connect from; any when empty
    std::optional<std::string> postBody; // POST with this body (type in headers); else GET
};

struct HttpResponse {
    bool ok = false;          // the transfer completed (and the status passed, if asked)
    long status = 0;          // last HTTP status seen, 0 when none
    std::string body;         // raw bytes, decompressed
    std::string contentType;
    bool timedOut = false; // ended by the read timeout or the whole-request limit
    bool tooLarge = false; // the body grew past maxBodyBytes
    bool stopped = false;  // ended by the host's stop request
    std::string error;     // libcurl's words for a failed transfer, for the log
    std::string refusedRedirect; // the address of a redirect that redirectAllowed refused
};

// Never throws out of libcurl's callbacks: a failure inside one (memory) aborts the
// transfer, which then fails like any other.
HttpResponse PerformRequest(const HttpRequest& request, RunHost& host);

} // namespace sorvex
