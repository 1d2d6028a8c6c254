/*
 * Keeps a fleet's shared schedule in PostgreSQL, across the Hosts, Jobs and Pairs tables. Hosts
 * announce themselves with Touch and claim a due or lease-expired job with Claim, which stamps a
 * lease and a fresh token. They then settle that job with Finish or Release, matched by id and
 * token, so a host whose lease was taken over cannot overwrite the new holder. Failed jobs are
 * retried after a doubling, jittered delay from RetryDelaySeconds. Changes that free work send a
 * notification on kJobsChannel, and Pairs and Status read the same tables for listings.
 */
#include "core/fleet/job_queue.h"

#include "core/fleet/pg_schema.h"
#include "core/support/errors.h"

#include <algorithm>
#include <cmath>

namespace sorvex {
namespace {

// Numbers are passed to the database as text parameters.
PgParam Number(std::int64_t value) {
    return std::to_string(value);
}

// Times as status and lists show them, to the second, in the database's time zone.
std::string Shown(const std::string& column) {
    // A NULL time shows as an empty string instead of NULL.
    return "coalesce(to_char(" + column + ", 'YYYY-MM-DD HH24:MI:SS'), '')";
}

// Called only for runs that are neither complete nor blocked. A storage failure is reported ahead
// of a stop, and a stop ahead of failed pages.
std::string OutcomeText(const TSearchRunLog& run) {
    if (run.RecordFailed) return "sightings not stored";
    if (run.Stopped) return "stopped";
    return "pages not read: " + PagesFailedText(run.PagesFailed);
}

} // namespace

// With a base of 30 and a cap of 600, attempts 3 doubles twice, to 120. A random01 of 0.25 then
// scales that by 0.75, giving 90. Doubling stops once the cap is reached, so a large attempts
// count cannot overflow. attempts of 1 or less keeps the base, and the result is never under 1
// second.
int RetryDelaySeconds(const QueueTimes& times, int attempts, double random01) {
    double delay = times.RetryBaseSeconds;
    for (int i = 1; i < attempts && delay < times.RetryMaxSeconds; ++i)
        delay *= 2;
    delay = std::min<double>(delay, times.RetryMaxSeconds);
    return std::max(1, static_cast<int>(std::lround(delay * (0.5 + random01))));
}

JobQueue::JobQueue(PgConnection& db, std::string host, QueueTimes times)
    : db_(db), host_(std::move(host)), times_(times) {}

void JobQueue::Notify() {
    db_.Exec(std::string("notify ") + kJobsChannel);
}

// Upserts this host's heartbeat and address on every loop turn.
void JobQueue::Touch(const std::string& address) {
    db_.Exec("insert into Hosts(Name, Address, LastSeen) values($1, $2, now()) on conflict "
             "(Name) do update set Address = excluded.Address, LastSeen = now()",
             {host_, address});
}

int JobQueue::CoolingSeconds() {
    const auto r = db_.Exec("select ceil(extract(epoch from CoolingUntil - now())) from Hosts "
                            "where Name = $1 and CoolingUntil > now()",
                            {host_});
    // Returns 0 when the host is not cooling and at least 1 while it is.
    return r.Rows() == 0 ? 0 : static_cast<int>(std::max<std::int64_t>(1, r.Int64(0, 0)));
}

void JobQueue::CoolHost(const std::string& reason) {
    // Sets a fresh cooling period counted from now, replacing any earlier end.
    db_.Exec("update Hosts set CoolingUntil = now() + make_interval(secs => $2), LastError = $3 "
             "where Name = $1",
             {host_, Number(times_.CoolSeconds), reason});
}

std::optional<FleetJob> JobQueue::Claim() {
    // The due time moves on at the claim: a host that dies leaves the job to its lease,
    // never to the next round.
    const auto r = db_.Exec(
        "update Jobs j set LeaseEnd = now() + make_interval(secs => $2), Host = $1, "
        "Token = nextval('JobTokens'), Due = now() + make_interval(mins => p.IntervalMinutes) "
        "from Pairs p where p.Id = j.PairId and j.Id = (select Id from Jobs where (LeaseEnd is "
        "null and Due <= now()) or LeaseEnd < now() order by Due limit 1 for update skip "
        "locked) returning j.Id, j.Token, p.UserName, p.KeyWord, p.MaxPage, j.Attempts",
        {host_, Number(times_.LeaseSeconds)});
    if (r.Rows() == 0) return std::nullopt;
    FleetJob job;
    job.Id = r.Int64(0, 0);
    job.Token = r.Int64(0, 1);
    job.UserName = r.Text(0, 2);
    job.KeyWord = r.Text(0, 3);
    job.MaxPage = static_cast<std::int32_t>(r.Int64(0, 4));
    job.Attempts = static_cast<std::int32_t>(r.Int64(0, 5));
    return job;
}

void JobQueue::Finish(const FleetJob& job, const TSearchRunLog& run, double random01) {
    const std::vector<PgParam> held{Number(job.Id), Number(job.Token)};
    PgResult r(nullptr);
    // A success resets Attempts and stamps LastDone. Due keeps the next interval that Claim
    // already set.
    if (run.Complete()) {
        r = db_.Exec("update Jobs set LeaseEnd = null, Host = null, Attempts = 0, LastError = "
                     "null, LastDone = now() where Id = $1 and Token = $2",
                     held);
    } else if (run.Blocked) {
        // Another host may well read the pages this one was refused: due again at once.
        r = db_.Exec("update Jobs set LeaseEnd = null, Host = null, Due = now(), LastError = $3 "
                     "where Id = $1 and Token = $2",
                     {held[0], held[1], "blocked at " + host_});
    } else {
        // Attempts + 1 is the number of failures including this one, so the first failure waits
        // the base delay.
        const int delay = RetryDelaySeconds(times_, job.Attempts + 1, random01);
        r = db_.Exec("update Jobs set LeaseEnd = null, Host = null, Attempts = Attempts + 1, "
                     "Due = now() + make_interval(secs => $3), LastError = $4 where Id = $1 and "
                     "Token = $2",
                     {held[0], held[1], Number(delay), OutcomeText(run) + " at " + host_});
    }
    // No row matched the id and token, meaning another claim replaced this one after the lease ran
    // out. Throwing leaves the job to its new holder.
    if (r.Affected() == 0) {
        throw DbError("the lease on \"" + job.KeyWord +
                      "\" ran out before its search ended; "
                      "another host searches it");
    }
    // A blocked run also cools this host, on top of making the job due again for the others.
    if (run.Blocked) CoolHost("a sign-in or verification page at \"" + job.KeyWord + "\"");
    // Sent when the transaction commits: a job handed back is there for the taking, and
    // hosts waiting for the round's last jobs learn at once that it is over.
    Notify();
}

void JobQueue::Release(const FleetJob& job, const std::string& error, double random01) {
    // Same update as a failed Finish, but the affected count is not checked and no notification is
    // sent.
    const int delay = RetryDelaySeconds(times_, job.Attempts + 1, random01);
    db_.Exec("update Jobs set LeaseEnd = null, Host = null, Attempts = Attempts + 1, Due = now() "
             "+ make_interval(secs => $3), LastError = $4 where Id = $1 and Token = $2",
             {Number(job.Id), Number(job.Token), Number(delay), error + " at " + host_});
}

bool JobQueue::Idle() {
    // Leased jobs count even after their lease has expired. Idle is true only when nothing is due
    // and nothing is held.
    const auto r = db_.Exec("select count(*) from Jobs where (LeaseEnd is null and Due <= now()) "
                            "or LeaseEnd is not null");
    return r.Int64(0, 0) == 0;
}

int JobQueue::MsUntilNextJob(int capMs) {
    const auto r = db_.Exec(
        "select ceil(extract(epoch from min(coalesce(LeaseEnd, Due)) - now()) * 1000) from Jobs");
    // A NULL minimum means there are no jobs, so the cap is returned.
    if (r.IsNull(0, 0)) return capMs;
    // A job already due gives a negative wait, which is clamped to 0; waits are also capped at
    // capMs.
    return static_cast<int>(std::clamp<std::int64_t>(r.Int64(0, 0), 0, capMs));
}

void JobQueue::AddPair(const std::string& userName, const std::string& keyWord,
                       std::int32_t maxPage, std::int32_t intervalMinutes) {
    // The notification goes out only when the transaction commits, together with the new pair.
    PgTransaction transaction(db_);
    // Pairs are unique by lower-cased user name and keyword, so re-adding a pair updates its page
    // limit and interval.
    const auto r = db_.Exec(
        "insert into Pairs(UserName, KeyWord, MaxPage, IntervalMinutes) values($1, $2, $3, $4) "
        "on conflict (lower(UserName), KeyWord) do update set MaxPage = excluded.MaxPage, "
        "IntervalMinutes = excluded.IntervalMinutes returning Id",
        {userName, keyWord, Number(maxPage), Number(intervalMinutes)});
    // The pair's existing job, with its schedule and attempts, is kept as it was.
    db_.Exec("insert into Jobs(PairId) values($1) on conflict (PairId) do nothing",
             {Number(r.Int64(0, 0))});
    Notify();
    transaction.Commit();
}

bool JobQueue::RemovePair(const std::string& userName, const std::string& keyWord) {
    // User names match without regard to case; the return value tells whether anything was
    // deleted.
    const auto r = db_.Exec("delete from Pairs where lower(UserName) = lower($1) and KeyWord = $2",
                            {userName, keyWord});
    return r.Affected() > 0;
}

std::vector<FleetPair> JobQueue::Pairs() {
    // A host appears only while its lease is live; an expired lease shows an empty host.
    const auto r = db_.Exec("select p.UserName, p.KeyWord, p.MaxPage, p.IntervalMinutes, " +
                            Shown("j.Due") + ", " + Shown("j.LastDone") +
                            ", case when j.LeaseEnd > now() then j.Host else '' end, "
                            "j.Attempts, coalesce(j.LastError, '') from Pairs p join Jobs j on "
                            "j.PairId = p.Id order by lower(p.UserName), p.KeyWord");
    std::vector<FleetPair> pairs;
    for (int row = 0; row < r.Rows(); ++row) {
        FleetPair p;
        p.UserName = r.Text(row, 0);
        p.KeyWord = r.Text(row, 1);
        p.MaxPage = static_cast<std::int32_t>(r.Int64(row, 2));
        p.IntervalMinutes = static_cast<std::int32_t>(r.Int64(row, 3));
        p.Due = r.Text(row, 4);
        p.LastDone = r.Text(row, 5);
        p.Host = r.Text(row, 6);
        p.Attempts = static_cast<std::int32_t>(r.Int64(row, 7));
        p.LastError = r.Text(row, 8);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

FleetStatus JobQueue::Status() {
    FleetStatus status;
    // Each host's pages read comes from run-log rows recorded in the last hour, with 0 when there
    // are none.
    const auto hosts = db_.Exec(
        "select h.Name, coalesce(h.Address, ''), " + Shown("h.LastSeen") +
        ", case when h.CoolingUntil > now() then " + Shown("h.CoolingUntil") +
        " else '' end, coalesce((select sum(PagesRead) from SearchRuns r where r.Host = h.Name "
        "and r.Recorded > now() - interval '1 hour'), 0) from Hosts h order by h.Name");
    for (int row = 0; row < hosts.Rows(); ++row) {
        status.Hosts.push_back({hosts.Text(row, 0), hosts.Text(row, 1), hosts.Text(row, 2),
                                hosts.Text(row, 3), hosts.Int64(row, 4)});
    }
    // A job is running only while its lease is live, and failing once Attempts is above 0. The
    // total counts job rows, one for each pair.
    const auto jobs = db_.Exec(
        "select count(*) filter (where LeaseEnd is null and Due <= now()), count(*) filter "
        "(where LeaseEnd > now()), count(*) filter (where Attempts > 0), count(*) from Jobs");
    status.JobsDue = jobs.Int64(0, 0);
    status.JobsRunning = jobs.Int64(0, 1);
    status.JobsFailing = jobs.Int64(0, 2);
    status.Pairs = jobs.Int64(0, 3);
    return status;
}

} // namespace sorvex
