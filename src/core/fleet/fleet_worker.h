// One searching host of a fleet: claims the next due pair from the shared database,
// searches it with this host's cookies, pacing and source address through the same
// search session as the window and `sorvex-cli search`, and writes the keyword's
// sightings, run-log row and the job's bookkeeping in one transaction. Idle, it waits for
// a notification (or the next due time); a lost database is reconnected with a growing
// pause; a sign-in page, or several failed searches in a row, cool the host. A stop
// request finishes the keyword being searched and then ends the loop.
#pragma once

#include "core/fleet/job_queue.h"

#include <atomic>
#include <functional>
#include <string>

namespace sorvex {

struct WorkerOptions {
    std::string programDir; // this host's directory: sorvex.ini, cookies, its keyword list
    std::string databaseUrl;
    std::string hostName;
    std::string sourceAddress; // overrides [Fleet] SourceAddress when set
    QueueTimes times;
    int failuresToCool = 3;    // searches in a row that failed before the host cools
    bool exitWhenIdle = false; // end once no job is due or held (one round)
};

// What a worker did, for its last log line and the tests.
struct WorkerTally {
    int searched = 0; // keywords searched
    int complete = 0;
    int reconnects = 0;
};

class FleetWorker {
public:
    FleetWorker(WorkerOptions options, const std::atomic<bool>& stop);

    // The loop; returns when stopped, or idle with exitWhenIdle. Throws DbError only for
    // what waiting cannot mend: the local keyword list, or a fleet database of another
    // version.
    WorkerTally Run();

private:
    WorkerOptions options_;
    const std::atomic<bool>& stop_;
};

} // namespace sorvex
