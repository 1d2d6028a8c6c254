// The fake marketplace: a real HTTP server on 127.0.0.1 (ephemeral port unless one is
// given) serving a FakeScenario, recording every request with its headers.
//
//   /search     result pages of the scenario's keywords (q in GBK or UTF-8, s = offset,
//               bucket_id), with g_page_config shaped like the real pages
//   /           the home page; sets the scenario's home cookies
//   /item.htm   a goods page (?id=nid)
//   any path of scenario.routes: that response (faults: statuses, redirects, cookies,
//               gzip/deflate, NUL bytes, stalls, slow bodies), to any method: a route
//               answering like a chat robot (RobotAnswer, StalledAnswer) records each
//               POST with its body
#pragma once

#include "support/fake_scenario.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sorvex::test {

struct FakeRequest {
    std::string method;
    std::string path;   // without the query
    std::string target; // path and query as sent
    std::multimap<std::string, std::string> params; // decoded query values (raw bytes)
    std::vector<std::pair<std::string, std::string>> headers; // as received, by name
    std::chrono::steady_clock::time_point at;                 // when it arrived
    std::string body;                                         // as received (POST)
    std::string client;                                       // the client's address
    bool paceRefused = false; // a result page the sign-in page replaced: asked too soon

    // First value of a header (name ignoring case), "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::string Param(const std::string& name) const;
};

// A certificate and its key (PEM files) for serving https.
struct FakeTls {
    std::string certFile;
    std::string keyFile;
};

// Writes a self-signed certificate for 127.0.0.1 into dir (cert.pem, key.pem) with the
// openssl tool; throws std::runtime_error when that fails.
FakeTls MakeSelfSignedCertificate(const std::string& dir);

// A route's answer as a robot gives it: that JSON with that status.
FakeFault RobotAnswer(const std::string& json, int status = 200);
// A route that takes the request and then sends nothing for ms milliseconds.
FakeFault StalledAnswer(int ms);

class FakeMarket {
public:
    // Starts serving at once; port 0 picks a free one. Throws std::runtime_error when the
    // port cannot be bound.
    explicit FakeMarket(FakeScenario scenario = {}, int port = 0);
    // The same over https.
    FakeMarket(FakeScenario scenario, const FakeTls& tls, int port = 0);
    ~FakeMarket();
    FakeMarket(const FakeMarket&) = delete;
    FakeMarket& operator=(const FakeMarket&) = delete;

    int port() const { return port_; }
    std::string Host() const;    // "127.0.0.1:port"
    std::string BaseUrl() const; // "http://127.0.0.1:port" ("https://..." with TLS)
    std::string Url(const std::string& pathAndQuery) const { return BaseUrl() + pathAndQuery; }

    // The scenario may be changed while serving (the next request sees the change). It is
    // replaced whole: routes set before with SetRoute are gone with the old one.
    void SetScenario(FakeScenario scenario);
    void SetRoute(const std::string& path, FakeFault response);
    void SetPageFault(const std::string& keyword, int page, FakeFault fault);

    std::vector<FakeRequest> Requests() const;
    std::vector<FakeRequest> RequestsTo(const std::string& path) const;
    // Waits until at least count requests to path have arrived since the last
    // ClearRequests (true), or until the limit passed (false).
    bool WaitForRequests(const std::string& path, std::size_t count = 1,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    void ClearRequests();

    // Ends stalls and stops the server (the destructor does it too).
    void Stop();

private:
    void Start(int port);
    void Handle(const httplib::Request& req, httplib::Response& res);
    void Send(httplib::Response& res, std::string body, const std::string& contentType,
              const FakeFault& fault);
    bool WaitUnlessStopping(int ms);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;

    mutable std::mutex mutex_;
    FakeScenario scenario_;
    std::map<std::string, int> passes_; // per keyword of the scenario: page-1 requests so far
    // Per client address: when its last result page was asked for.
    std::map<std::string, std::chrono::steady_clock::time_point> lastPageAt_;
    std::vector<FakeRequest> requests_;
    bool stopping_ = false;
    std::condition_variable stopCv_;
    mutable std::condition_variable requestCv_; // a request was recorded
};

} // namespace sorvex::test
