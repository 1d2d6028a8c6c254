#include "core/store/run_log_schema.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "core/support/text.h"

namespace sorvex {

const std::vector<std::string>& RunLogStatements() {
    // KeyWord first: the trend and the previous-run lookup ask for one keyword over a span
    // of time (TopInfo has the same index among the history indexes).
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS SearchRuns( Idx Integer primary key,  StartTime dateTime "
        "default NULL,  EndTime dateTime default NULL,  UserName varchar(512) default NULL,  "
        "KeyWord varchar(512) default NULL,  SearchType int(11) default NULL,  SortType int(11) "
        "default NULL,  PageLimit int(11) default NULL,  PagesRead int(11) default NULL,  "
        "PagesFailed varchar(512) default NULL,  Stopped int(11) default NULL,  RecordFailed "
        "int(11) default NULL,  EntriesRead int(11) default NULL,  OwnCount int(11) default "
        "NULL,  BestRank int(11) default NULL,  Blocked int(11) default NULL)",
        "CREATE INDEX IF NOT EXISTS ix_SearchRuns_KeyWord_StartTime ON SearchRuns(KeyWord, "
        "StartTime)"};
    return statements;
}

const std::vector<TRunLogColumn>& RunLogAddedColumns() {
    // ConfirmsRun: the Idx of the run whose change this search was made to confirm.
    // Confirmed: on such a row, 1 when it bore every change of that run out.
    // Blocked: a sign-in or verification page ended the search.
    static const std::vector<TRunLogColumn> columns = {
        {"ConfirmsRun", "Integer default NULL"},
        {"Confirmed", "int(11) default NULL"},
        {"Blocked", "int(11) default NULL"},
    };
    return columns;
}

bool RunLogHasColumn(SqliteDb& db, std::string_view column) {
    return ContainsName(db.ColumnNames("SearchRuns"), std::string(column));
}

void EnsureRunLog(SqliteDb& db) {
    try {
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        for (const auto& statement : RunLogStatements())
            db.Exec(statement);
        // A run log made by an earlier version gets the columns it lacks; their rows read
        // as NULL, which is what those versions knew (0, "not blocked").
        for (const auto& added : RunLogAddedColumns()) {
            if (RunLogHasColumn(db, added.Name)) continue;
            db.Exec("ALTER TABLE SearchRuns ADD COLUMN " + std::string(added.Name) + " " +
                    added.Type);
        }
        // Whether a run was borne out is asked of every run read (its confirming search,
        // if any): without this index each asking walks the whole log.
        db.Exec("CREATE INDEX IF NOT EXISTS ix_SearchRuns_ConfirmsRun ON SearchRuns(ConfirmsRun) "
                "WHERE ConfirmsRun IS NOT NULL");
    } catch (const DbError&) {
        // Read-only or locked: searches and history work without it, trends read the
        // sightings as runs of unknown outcome.
    }
}

bool HasRunLog(SqliteDb& db) {
    return ContainsName(db.TableNames(), "SearchRuns");
}

} // namespace sorvex
