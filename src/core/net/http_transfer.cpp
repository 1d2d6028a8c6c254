#include "core/net/http_transfer.h"

#include "core/support/run_host.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace sorvex {
namespace {

using Clock = std::chrono::steady_clock;

// Pumping on every wake-up of a fast download would cost more than the download.
constexpr auto kPumpEvery = std::chrono::milliseconds(10);
constexpr int kPollMs = 10;
constexpr long kMaxRedirects = 15;

struct Transfer {
    std::string body;
    bool headersOnly = false;
    std::size_t maxBody = kMaxBodyBytes;
    bool sent = false;     // the request went out on a connection
    bool tooLarge = false; // the body outgrew maxBody
    bool failed = false;   // the body could not be kept (memory)
    Clock::time_point lastActivity = Clock::now();
};

// libcurl's callbacks are C: no exception may leave them. Returning less than was handed
// over aborts the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    if (t->headersOnly) return 0; // ends the transfer once the status is known
    const std::size_t n = size * count;
    if (n > t->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;
    }
    try {
        t->body.append(data, n);
    } catch (...) {
        t->failed = true;
        return 0;
    }
    return n;
}

size_t OnHeader(char*, size_t size, size_t count, void* user) noexcept {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

int OnRequestReady(void* user, char*, char*, int, int) noexcept {
    auto* t = static_cast<Transfer*>(user);
    t->sent = true;
    t->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpResponse PerformRequest(const HttpRequest& request, RunHost& host) {
    HttpResponse response;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi || request.url.empty()) return response;

    Transfer transfer;
    transfer.headersOnly = request.headersOnly;
    transfer.maxBody = request.maxBodyBytes;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses, also on redirects: an address from a page never reads a file.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnRequestReady);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // Redirects that must be checked are followed below, one hop at a time, so that no
    // request ever goes to an address the caller refuses.
    const bool checkRedirects = request.followRedirects && request.redirectAllowed;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION,
                     request.followRedirects && !checkRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, request.failOnHttpError ? 1L : 0L);
    if (!request.sourceAddress.empty())
        curl_easy_setopt(e, CURLOPT_INTERFACE, request.sourceAddress.c_str());
    if (!request.userAgent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.referer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, request.referer.c_str());
    if (!request.acceptEncoding.empty()) {
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, request.acceptEncoding.c_str());
    }
    if (request.postBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.postBody->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.postBody->data());
        // A redirect must not turn the POST into a GET that loses the body.
        curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    }
    if (!request.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, request.caFile.c_str());
    if (request.cookieShare != nullptr) {
        curl_easy_setopt(e, CURLOPT_SHARE, request.cookieShare);
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // switches the cookie engine on
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& line : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) return response;
        headers.release();
        headers.reset(grown);
    }
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    const auto readTimeout = std::chrono::milliseconds(request.readTimeoutMs);
    const auto started = Clock::now();
    const auto totalTimeout = std::chrono::milliseconds(request.totalTimeoutMs);
    auto lastPump = started;
    CURLcode result = CURLE_RECV_ERROR;
    for (long hops = 0;; ++hops) {
        if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return response;
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
            if (running == 0) break;
            const auto now = Clock::now();
            // The idle limit restarts with every byte; a server that trickles forever meets
            // the whole-request limit instead.
            if ((transfer.sent && request.readTimeoutMs > 0 &&
                 now - transfer.lastActivity > readTimeout) ||
                (request.totalTimeoutMs > 0 && now - started > totalTimeout)) {
                response.timedOut = true;
                break;
            }
            if (now - lastPump >= kPumpEvery) {
                host.pump();
                lastPump = Clock::now();
            }
            if (host.StopRequested()) {
                response.stopped = true;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) break;
        }

        result = CURLE_RECV_ERROR;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
        }
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
        curl_multi_remove_handle(multi.get(), e);
        if (!checkRedirects || result != CURLE_OK || response.timedOut || response.stopped ||
            response.status < 300 || response.status > 399) {
            break;
        }
        char* location = nullptr;
        if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
            location == nullptr) {
            break; // a 3xx without a usable Location is the answer itself, as libcurl takes it
        }
        const std::string next = location;
        if (!request.redirectAllowed(next)) {
            response.refusedRedirect = next;
            return response;
        }
        if (hops + 1 > kMaxRedirects) {
            result = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        curl_easy_setopt(e, CURLOPT_URL, next.c_str());
        // What libcurl does on its own: a 303 is fetched with a GET; other codes keep the
        // method (CURL_REDIR_POST_ALL above).
        if (response.status == 303 && request.postBody) curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        transfer.body.clear();
        transfer.sent = false;
        transfer.lastActivity = Clock::now();
    }

    char* contentType = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        response.contentType = contentType;
    }
    const bool headersDone = request.headersOnly && result == CURLE_WRITE_ERROR;
    response.tooLarge = transfer.tooLarge;
    response.ok = !response.timedOut && !response.stopped && !transfer.tooLarge &&
                  !transfer.failed && (result == CURLE_OK || headersDone);
    if (response.ok) {
        response.body = std::move(transfer.body);
    } else if (result != CURLE_OK) {
        response.error = curl_easy_strerror(result);
    }
    return response;
}

} // namespace sorvex
