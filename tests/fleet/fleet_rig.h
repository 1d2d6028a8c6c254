// What the fleet tests and the fleet bench share: the throw-away PostgreSQL cluster
// (tests/fleet/pg-cluster), worker processes of the real sorvex-cli, and host directories
// whose sorvex.ini points at the local fake marketplace.
#pragma once

#include "core/fleet/pg_db.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvex::test {

class PgCluster {
public:
    // The cluster the ctest fixture started (SORVEX_PG_STATE names its state file); none,
    // with why, when there is none or the server binaries are missing.
    static std::optional<PgCluster> FromFixture(std::string* why);
    // Starts one of its own (the bench), stopped by the destructor.
    static std::unique_ptr<PgCluster> StartOwn(const std::string& stateFile);
    ~PgCluster();
    PgCluster(PgCluster&&) noexcept;
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;
    PgCluster& operator=(PgCluster&&) noexcept;

    // A new, empty database of that name (dropped first when it exists); its address.
    std::string FreshDatabase(const std::string& name);
    // Stops the server (fast shutdown: connections are cut) and starts it again.
    void Down();
    void Up();

private:
    PgCluster(std::string stateFile, bool own);
    void Script(const std::string& command);

    std::string stateFile_;
    std::string baseUrl_;
    bool own_ = false;
};

// A child process of sorvex-cli with its output in a file.
class Worker {
public:
    Worker(const std::vector<std::string>& args, const std::string& logPath);
    ~Worker(); // kills it when still running
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Signal(int signal);
    // Waits for the end; the exit code, or 128 + signal. Gives up (killing it, -1) after
    // timeoutMs.
    int Wait(int timeoutMs = 120000);
    std::string Log() const;

private:
    pid_t pid_ = -1;
    std::string logPath_;
};

// Three of the same: a fake marketplace, and per host a directory whose sorvex.ini points
// at it, searching at pageIntervalMs.
class FleetRig {
public:
    FleetRig(FakeScenario scenario, std::string databaseUrl, int hosts, int pageIntervalMs);

    FakeMarket& Market() { return market_; }
    // Adds lines to every host's sorvex.ini (after its [Market] section).
    void AddIni(const std::string& lines);
    const std::string& Url() const { return url_; }
    // Runs sorvex-cli with these arguments to its end; exit code, output in out.
    int Cli(const std::vector<std::string>& args, std::string* out = nullptr);
    // "worker --db URL --name hostN --source-ip 127.0.0.(N+2)" plus extra, host N (0-based).
    std::unique_ptr<Worker> StartWorker(int host, const std::vector<std::string>& extra);
    static std::string HostName(int host) { return "host" + std::to_string(host + 1); }
    static std::string HostAddress(int host) { return "127.0.0." + std::to_string(host + 2); }

private:
    FakeMarket market_;
    std::string url_;
    std::vector<std::unique_ptr<TempDir>> dirs_;
    TempDir logs_;
    int started_ = 0;
};

// A scenario of `pairs` keywords "kw1".."kwN", each `pages` pages of 4 goods, two of each
// page sold by "shop" (the monitored seller), the rest by "other".
FakeScenario FleetScenario(int pairs, int pages);

} // namespace sorvex::test
