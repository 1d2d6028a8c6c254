/*
 * Starts or reaches a throw-away PostgreSQL cluster through the pg-cluster script, runs sorvex-cli
 * as forked child processes that write to log files, and prepares per-host directories for fleet
 * tests. PgCluster reads its state file: an empty or "missing" first line means no usable server,
 * and the second line holds the base address. Only a cluster made by StartOwn stops its server on
 * destruction, and a move passes that duty on. FleetRig builds Workers from its host directories
 * and the database address, and numbers every log file with one shared counter.
 */
#include "fleet/fleet_rig.h"

#include "support/market_settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sorvex::test {
namespace {

// Reads up to `number` lines and keeps the last one read, so Line(path, 2) gives the second line;
// the result is empty when the file cannot be opened.
std::string Line(const std::string& path, int number) {
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < number && std::getline(in, line); ++i) {
    }
    return line;
}

} // namespace

PgCluster::PgCluster(std::string stateFile, bool own)
    : stateFile_(std::move(stateFile)), baseUrl_(Line(stateFile_, 2)), own_(own) {}

PgCluster::PgCluster(PgCluster&& other) noexcept
    : stateFile_(std::move(other.stateFile_)), baseUrl_(std::move(other.baseUrl_)),
      own_(other.own_) {
    // The moved-from object gives up ownership, so only one destructor runs "stop".
    other.own_ = false;
}

PgCluster& PgCluster::operator=(PgCluster&& other) noexcept {
    if (this != &other) {
        stateFile_ = std::move(other.stateFile_);
        baseUrl_ = std::move(other.baseUrl_);
        own_ = other.own_;
        other.own_ = false;
    }
    return *this;
}

PgCluster::~PgCluster() {
    // A fixture's cluster is left running, because the fixture stops it.
    if (own_) Script("stop");
}

std::optional<PgCluster> PgCluster::FromFixture(std::string* why) {
    const char* state = std::getenv("SORVEX_PG_STATE");
    // A missing variable or an empty first line means the fixture left no server.
    if (state == nullptr || Line(state, 1).empty()) {
        *why = "no PostgreSQL cluster: run these tests through ctest (its fixture starts one)";
        return std::nullopt;
    }
    if (Line(state, 1) == "missing") {
        *why = "the PostgreSQL server binaries are missing (scripts/deps installs postgresql)";
        return std::nullopt;
    }
    return PgCluster(state, false);
}

std::unique_ptr<PgCluster> PgCluster::StartOwn(const std::string& stateFile) {
    const std::string command =
        std::string(SORVEX_PG_CLUSTER_SCRIPT) + " start '" + stateFile + "' >/dev/null";
    // A failing script, or a first line that is empty or "missing", both count as no usable
    // server.
    if (std::system(command.c_str()) != 0 || Line(stateFile, 1).empty() ||
        Line(stateFile, 1) == "missing") {
        throw std::runtime_error("cannot start a PostgreSQL cluster (scripts/deps installs it)");
    }
    return std::unique_ptr<PgCluster>(new PgCluster(stateFile, true));
}

void PgCluster::Script(const std::string& command) {
    // The state file path is single-quoted for the shell.
    const std::string line =
        std::string(SORVEX_PG_CLUSTER_SCRIPT) + " " + command + " '" + stateFile_ + "'";
    if (std::system(line.c_str()) != 0)
        throw std::runtime_error("pg-cluster " + command + " failed");
}

void PgCluster::Down() {
    Script("down");
}
void PgCluster::Up() {
    Script("up");
}

std::string PgCluster::FreshDatabase(const std::string& name) {
    PgConnection db(baseUrl_);
    // "with (force)" drops the database even while other sessions are still connected to it.
    db.Exec("drop database if exists " + name + " with (force)");
    db.Exec("create database " + name);
    std::string url = baseUrl_;
    // Replaces the 10 characters "/postgres?", so ".../postgres?user=sorvex" becomes
    // ".../fleet_x?user=sorvex"; the base address must contain that text.
    url.replace(url.find("/postgres?"), 10, "/" + name + "?");
    return url;
}

Worker::Worker(const std::vector<std::string>& args, const std::string& logPath)
    : logPath_(logPath) {
    // The executable path comes first, as execv expects for argv[0].
    std::vector<std::string> all{SORVEX_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // In the child, stdout and stderr go to the truncated log; if open fails, they stay on the
        // inherited descriptors.
        const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> raw;
        for (auto& a : all)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only when execv fails; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }
}

Worker::~Worker() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Waiting after the kill reaps the child, so it does not remain a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

void Worker::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

int Worker::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child killed by SIGKILL gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Once past the deadline, the child is killed and reaped, and the result is -1.
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A worker that was already reaped returns -1 at once.
    return -1;
}

std::string Worker::Log() const {
    return ReadWholeFile(logPath_);
}

FleetRig::FleetRig(FakeScenario scenario, std::string databaseUrl, int hosts, int pageIntervalMs)
    : market_(std::move(scenario)), url_(std::move(databaseUrl)) {
    for (int i = 0; i < hosts; ++i) {
        auto dir = std::make_unique<TempDir>();
        // Every host searches the fake marketplace on this machine, never the real one.
        dir->WriteFile("sorvex.ini", test::MarketSettings(market_, test::PageInterval(pageIntervalMs)));
        dirs_.push_back(std::move(dir));
    }
}

void FleetRig::AddIni(const std::string& lines) {
    for (auto& dir : dirs_) dir->WriteFile("sorvex.ini", dir->ReadFile("sorvex.ini") + lines);
}

int FleetRig::Cli(const std::vector<std::string>& args, std::string* out) {
    // Cli always uses host 0's directory for its configuration.
    std::vector<std::string> all{"--dir", dirs_.at(0)->path()};
    all.insert(all.end(), args.begin(), args.end());
    // started_ is shared with StartWorker, so every process gets its own log, for example
    // cli-1.log and then host2-2.log.
    const std::string log = logs_.file("cli-" + std::to_string(++started_) + ".log");
    Worker run(all, log);
    const int code = run.Wait();
    if (out != nullptr) *out = run.Log();
    return code;
}

std::unique_ptr<Worker> FleetRig::StartWorker(int host, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--dir",
                                  dirs_.at(static_cast<std::size_t>(host))->path(),
                                  "worker",
                                  "--db",
                                  url_,
                                  "--name",
                                  HostName(host),
                                  "--source-ip",
                                  HostAddress(host)};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string log = logs_.file(HostName(host) + "-" + std::to_string(++started_) + ".log");
    return std::make_unique<Worker>(args, log);
}

FakeScenario FleetScenario(int pairs, int pages) {
    FakeScenario scenario;
    for (int k = 1; k <= pairs; ++k) {
        auto& keyword = scenario.AddKeyword("kw" + std::to_string(k), 4);
        // With k = 2 and pages = 3, the ids run from 2000 to 2011. Even indexes are sold by
        // "shop", which gives two of every four goods on a page.
        for (int i = 0; i < pages * 4; ++i) {
            const std::string nid = std::to_string(k * 1000 + i);
            keyword.Add(Good(nid, i % 2 == 0 ? "shop" : "other", "商品 " + nid));
        }
    }
    return scenario;
}

} // namespace sorvex::test
