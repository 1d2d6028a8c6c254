// The fleet's shared database: its tables and the steps that bring a database up to this
// version of the program. SchemaVersion holds the number of steps applied; each later
// version of the program appends steps and never changes one that has shipped.
//
// Tables (unquoted names, so PostgreSQL folds them to lower case):
//  - Pairs: the monitored pairs (IM name, keyword, page limit) and how often to search them.
//  - TopInfo: the sightings, every column of the ranking file's TopInfo, texts as UTF-8,
//    date-times as timestamp(3) in the searching host's local time.
//  - SearchRuns: the run log, every column of the ranking file's, plus the host that ran
//    it and when the row was written (the database's clock: pages per hour per host).
//  - Jobs: one per pair: when it is due, who holds it until when, tries and the last error.
//  - Hosts: the searching hosts, when each was last seen and until when it is cooling off.
// The shelf's tables join as further steps once the shelf is written to this store.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

class PgConnection;

// The steps, oldest first; step i (0-based) brings a database to version i + 1.
const std::vector<std::string>& FleetSchemaSteps();
inline int FleetSchemaVersion() {
    return static_cast<int>(FleetSchemaSteps().size());
}

// The version of the database (0 for one that has no fleet tables yet).
int FleetDatabaseVersion(PgConnection& db);
// Applies the missing steps in one transaction (two hosts doing it at once take turns);
// returns the version before. Throws DbError, and for a database of a newer version of
// the program.
int MigrateFleetDatabase(PgConnection& db);
// Throws DbError unless the database is at this version of the program.
void RequireFleetSchema(PgConnection& db);

// The channel a job that became due is announced on.
inline constexpr const char* kJobsChannel = "sorvex_jobs";

} // namespace sorvex
