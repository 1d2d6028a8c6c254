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
        "NULL,  BestRank int(11) default NULL)",
        "CREATE INDEX IF NOT EXISTS ix_SearchRuns_KeyWord_StartTime ON SearchRuns(KeyWord, "
        "StartTime)"};
    return statements;
}

const std::vector<std::pair<std::string, std::string>>& RunLogAddedColumns() {
    // ConfirmsRun: the Idx of the run whose change this search was made to confirm.
    // Confirmed: on such a row, 1 when it bore every change of that run out.
    static const std::vector<std::pair<std::string, std::string>> columns = {
        {"ConfirmsRun", "Integer default NULL"}, {"Confirmed", "int(11) default NULL"}};
    return columns;
}

bool HasRunLogColumn(SqliteDb& db, const std::string& column) {
    return ContainsName(db.ColumnNames("SearchRuns"), column);
}

void EnsureRunLog(SqliteDb& db) {
    try {
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        for (const auto& statement : RunLogStatements())
            db.Exec(statement);
        // A log made by an earlier version gets the later columns; its rows read as runs
        // that confirmed nothing.
        for (const auto& [name, type] : RunLogAddedColumns()) {
            if (!HasRunLogColumn(db, name))
                db.Exec("ALTER TABLE SearchRuns ADD COLUMN " + name + " " + type);
        }
    } catch (const DbError&) {
        // Read-only or locked: searches and history work without it, trends read the
        // sightings as runs of unknown outcome.
    }
}

bool HasRunLog(SqliteDb& db) {
    return ContainsName(db.TableNames(), "SearchRuns");
}

} // namespace sorvex
