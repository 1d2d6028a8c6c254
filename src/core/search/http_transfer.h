// One HTTP GET on a fresh libcurl handle, driven through the multi interface so that the
// host is pumped while the request waits for the network.
#pragma once

#include <string>
#include <vector>

typedef void CURLSH; // as libcurl declares it

namespace sorvex {

class RunHost;

struct HttpRequest {
    std::string url;
    std::string userAgent;             // none when empty
    std::string referer;               // none when empty
    std::vector<std::string> headers;  // extra "Name: value" lines
    std::string acceptEncoding;        // e.g. "gzip, deflate"; such bodies are decoded
    bool followRedirects = true;
    bool failOnHttpError = true;       // a status of 400 or more is a failure
    bool headersOnly = false;          // stop once the response headers are in
    CURLSH* cookieShare = nullptr;     // cookies through this store; none when null
    int readTimeoutMs = 3000;          // longest silence once the request is sent
    int connectTimeoutMs = 10000;
    std::string caFile;                // extra CA certificates besides the system's
};

struct HttpResponse {
    bool ok = false;          // the transfer completed (and the status passed, if asked)
    long status = 0;          // last HTTP status seen, 0 when none
    std::string body;         // raw bytes, decompressed
    std::string contentType;
    bool timedOut = false;    // ended by the read timeout
};

HttpResponse PerformRequest(const HttpRequest& request, RunHost& host);

// The charset a response declares: the Content-Type parameter, else a <meta> charset near
// the start of the body; "" when neither names one.
std::string DeclaredCharset(const std::string& contentType, const std::string& body);

} // namespace sorvex
