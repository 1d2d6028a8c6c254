// The fleet's work queue in the shared database: one job per monitored pair, claimed with
// FOR UPDATE SKIP LOCKED so that no two hosts take the same one, its due time moved on by
// the pair's interval at the claim, and held under a lease: a job whose lease ran out (its
// host died) goes to the next host that asks. LISTEN/NOTIFY on kJobsChannel wakes idle
// hosts when a job is added or handed back.
#pragma once

#include "core/fleet/pg_db.h"
#include "core/history/run_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

struct FleetJob {
    std::int64_t Id = 0;
    std::int64_t Token = 0; // this claim's; a later claim of the same job has another
    std::string UserName;
    std::string KeyWord;
    std::int32_t MaxPage = 0;
    std::int32_t Attempts = 0; // failed searches since the last complete one
};

struct QueueTimes {
    int LeaseSeconds = 900;     // longer than any keyword's search
    int CoolSeconds = 1800;     // a host that met a sign-in page rests this long
    int RetryBaseSeconds = 60;  // a failed search is tried again after about this,
    int RetryMaxSeconds = 3600; // doubling with each failure up to this, with jitter
};

// A retry's delay after `attempts` failures: base doubled per earlier failure, at most
// max, times a random factor in [0.5, 1.5) so that hosts do not retry in step.
int RetryDelaySeconds(const QueueTimes& times, int attempts, double random01);

struct FleetPair {
    std::string UserName;
    std::string KeyWord;
    std::int32_t MaxPage = 0;
    std::int32_t IntervalMinutes = 0;
    std::string Due;      // "yyyy-mm-dd hh:mm:ss" in the database's time zone
    std::string LastDone; // "" when never
    std::string Host;     // holding it now; "" when none
    std::int32_t Attempts = 0;
    std::string LastError;
};

struct FleetHostStatus {
    std::string Name;
    std::string Address;
    std::string LastSeen;
    std::string CoolingUntil; // "" when not cooling
    std::int64_t PagesLastHour = 0;
};

struct FleetStatus {
    std::vector<FleetHostStatus> Hosts;
    std::int64_t JobsDue = 0;
    std::int64_t JobsRunning = 0;
    std::int64_t JobsFailing = 0; // with a failed search since their last complete one
    std::int64_t Pairs = 0;
};

class JobQueue {
public:
    JobQueue(PgConnection& db, std::string host, QueueTimes times = {});

    const std::string& Host() const { return host_; }
    const QueueTimes& Times() const { return times_; }

    // Notes the host (and the address it searches from) as seen now.
    void Touch(const std::string& address);
    // Seconds the host still cools off; 0 when it does not.
    int CoolingSeconds();
    // Cools the host for the configured time, noting why.
    void CoolHost(const std::string& reason);

    // The next due job (or one whose lease ran out), leased to this host; none when there
    // is nothing to do now.
    std::optional<FleetJob> Claim();
    // After the job's search, in the transaction of its run-log row: a complete search
    // ends the job's round; a blocked one hands the job straight back (to other hosts:
    // this one cools); any other is retried later. Throws DbError when this claim no
    // longer holds the job (its lease ran out and another host took it), which rolls the
    // keyword back.
    void Finish(const FleetJob& job, const TSearchRunLog& run, double random01);
    // A job whose search wrote nothing (the database went away meanwhile): retried later,
    // when this claim still holds it.
    void Release(const FleetJob& job, const std::string& error, double random01);

    // True when no job is due and none is held: the round is over.
    bool Idle();
    // Milliseconds until the next job falls due or a lease runs out (at most capMs).
    int MsUntilNextJob(int capMs);

    // The monitored pairs: added (or their page limit and interval changed), removed
    // (false when there was no such pair), listed.
    void AddPair(const std::string& userName, const std::string& keyWord, std::int32_t maxPage,
                 std::int32_t intervalMinutes);
    bool RemovePair(const std::string& userName, const std::string& keyWord);
    std::vector<FleetPair> Pairs();
    FleetStatus Status();

private:
    void Notify();

    PgConnection& db_;
    std::string host_;
    QueueTimes times_;
};

} // namespace sorvex
