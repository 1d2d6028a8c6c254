// A fleet's throughput and its queue's own cost, on a throw-away PostgreSQL cluster:
//  - pages per hour of a round with 1, 2 and 3 workers (sorvex-cli worker from 127.0.0.2,
//    .3, .4) at the same pace per address, against the fake marketplace that refuses any
//    address going faster;
//  - milliseconds per claim of the queue alone (claim, then finish in the keyword's
//    transaction), over a queue of many due jobs.
// Usage: bench_fleet [pairs=24] [pages=3] [intervalMs=300] [claims=2000]
#include "core/fleet/job_queue.h"
#include "core/fleet/pg_schema.h"
#include "fleet/fleet_rig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sorvex;
using namespace sorvex::test;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Round {
    double seconds = 0;
    long pages = 0;
    long refused = 0;
};

Round RunRound(PgCluster& cluster, int workers, int pairs, int pages, int intervalMs) {
    const std::string url = cluster.FreshDatabase("bench_round_" + std::to_string(workers));
    FakeScenario scenario = FleetScenario(pairs, pages);
    // The marketplace's patience: the workers' pacing, less the slack a loaded machine needs.
    scenario.minPageGapMs = intervalMs;
    FleetRig rig(std::move(scenario), url, workers, intervalMs);
    rig.Cli({"fleet", "init", "--db", url});
    for (int k = 1; k <= pairs; ++k) {
        rig.Cli({"fleet", "add", "--db", url, "--user", "shop", "--keyword",
                 "kw" + std::to_string(k), "--pages", std::to_string(pages)});
    }
    const auto start = Clock::now();
    std::vector<std::unique_ptr<Worker>> running;
    for (int h = 0; h < workers; ++h)
        running.push_back(rig.StartWorker(h, {"--once"}));
    for (auto& w : running) {
        if (w->Wait(600000) != 0) std::fprintf(stderr, "worker failed:\n%s\n", w->Log().c_str());
    }
    Round round;
    round.seconds = Ms(Clock::now() - start) / 1000.0;
    PgConnection db(url);
    round.pages = static_cast<long>(
        db.Exec("select coalesce(sum(PagesRead), 0) from SearchRuns").Int64(0, 0));
    for (const auto& r : rig.Market().RequestsTo("/search"))
        round.refused += r.paceRefused;
    return round;
}

void ClaimCost(PgCluster& cluster, int claims) {
    PgConnection db(cluster.FreshDatabase("bench_claims"));
    MigrateFleetDatabase(db);
    JobQueue queue(db, "bench");
    queue.Touch("");
    for (int i = 0; i < claims; ++i)
        queue.AddPair("shop", "kw" + std::to_string(i), 3, 60);
    TSearchRunLog complete;
    complete.PagesRead = 3;
    std::vector<double> claimMs, finishMs;
    for (int i = 0; i < claims; ++i) {
        const auto t0 = Clock::now();
        const auto job = queue.Claim();
        const auto t1 = Clock::now();
        if (!job) break;
        PgTransaction keyword(db);
        queue.Finish(*job, complete, 0.5);
        keyword.Commit();
        claimMs.push_back(Ms(t1 - t0));
        finishMs.push_back(Ms(Clock::now() - t1));
    }
    const auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        std::printf("%-8s n=%zu  mean %.3f ms  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what,
                    v.size(), sum / static_cast<double>(v.size()), v[v.size() / 2],
                    v[v.size() * 99 / 100], v.back());
    };
    report("claim", claimMs);
    report("finish", finishMs);
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 24;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 3;
    const int intervalMs = argc > 3 ? std::atoi(argv[3]) : 300;
    const int claims = argc > 4 ? std::atoi(argv[4]) : 2000;
    TempDir state;
    const auto cluster = PgCluster::StartOwn(state.file("cluster.state"));

    std::printf("round of %d pairs x %d pages, %d ms between pages per address\n", pairs, pages,
                intervalMs);
    double one = 0;
    for (int workers = 1; workers <= 3; ++workers) {
        const Round r = RunRound(*cluster, workers, pairs, pages, intervalMs);
        const double perHour = static_cast<double>(r.pages) / r.seconds * 3600.0;
        if (workers == 1) one = perHour;
        std::printf("workers %d: %ld pages in %.2f s = %.0f pages/hour (x%.2f), refused %ld\n",
                    workers, r.pages, r.seconds, perHour, perHour / one, r.refused);
    }
    ClaimCost(*cluster, claims);
    return 0;
}
