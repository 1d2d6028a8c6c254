// Deleting sightings and compacting the file.
//
// A deletion of a few rows deletes them in place and runs "VACUUM;". A deletion of a
// quarter of the sightings or more makes the compacted file at once instead: VACUUM
// itself copies every live row into a temporary database and writes that over the file,
// so deleting first only adds work (a walk of the table, pages and journal written for
// the delete, then copied again). The rows that stay, every other table, the indexes and
// the header settings are copied into a scratch database, which is written over the file
// in one transaction through the file's own rollback journal (SqliteDb::ReplaceWith), by a
// connection of its own.
#include "core/history/bound_query.h"
#include "core/history/history_query.h"
#include "core/run/run_state.h"
#include "core/store/history_indexes.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/text.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvex {
namespace {

std::string PragmaText(SqliteDb& db, const std::string& pragma) {
    auto st = db.Prepare("PRAGMA " + pragma);
    return st.Step() ? st.ColumnRaw(0) : std::string();
}

// Settings of the connection for one deletion, put back afterwards (a connection that
// was closed meanwhile starts again with SQLite's own).
class DeleteSettings {
public:
    explicit DeleteSettings(SqliteDb& db) : db_(db) {
        for (const auto& [name, value] : kSettings) {
            std::string current = PragmaText(db_, name);
            if (!current.empty()) previous_.emplace_back(name, std::move(current));
        }
        for (const auto& [name, value] : kSettings)
            db_.Exec(std::string("PRAGMA ") + name + "=" + value);
    }
    ~DeleteSettings() {
        try {
            for (const auto& [name, value] : previous_)
                db_.Exec("PRAGMA " + name + "=" + value);
        } catch (const DbError&) {
            // Closed meanwhile: nothing to put back.
        }
    }
    DeleteSettings(const DeleteSettings&) = delete;
    DeleteSettings& operator=(const DeleteSettings&) = delete;

private:
    // secure_delete: pages freed by the delete are left as they are instead of being
    // zeroed and written out one by one, since the vacuum right after leaves none of them
    // in the file. mmap_size: the delete, the index builds and the vacuum read the whole
    // file; mapped, its pages are read without a system call each (the mapping is the
    // system's file cache, not memory of ours). The connection's own cache stays: a
    // smaller one makes the vacuum's copy spill, and sync the journal, hundreds of times.
    static constexpr std::pair<const char*, const char*> kSettings[] = {
        {"secure_delete", "FAST"},
        {"mmap_size", "2147483647"},
    };

    SqliteDb& db_;
    std::vector<std::pair<std::string, std::string>> previous_;
};

// From this share of the rows on (one in kLargeShare), the file is made anew rather than
// deleted from, and an in-place delete makes the sightings' indexes again rather than
// keeping them: each index is built once from the rows left in sorted order instead of
// losing its entries one at a time.
constexpr std::int64_t kLargeShare = 4;

bool IsLarge(std::int64_t selectedRows, std::int64_t allRows) {
    return selectedRows > 0 && selectedRows * kLargeShare >= allRows;
}

struct TRowCounts {
    std::int64_t Selected = 0;
    std::int64_t All = 0;
};

TRowCounts CountRows(SqliteDb& db, const TSqlStatement& filter) {
    auto selected = PrepareBound(db, HistoryRowCountStatement(filter));
    auto all = db.Prepare("select count(*) from topinfo");
    return {ReadCount(selected), ReadCount(all)};
}

std::int64_t DeleteRows(SqliteDb& db, const TSqlStatement& filter, bool remakeIndexes) {
    // One transaction: a crash or a failure at any step leaves every row and every index.
    SqliteTransaction transaction(db, "begin immediate");
    std::vector<TStoredIndex> remade;
    if (remakeIndexes) {
        remade = TableIndexes(db, "TopInfo");
        for (const auto& index : remade)
            db.Exec("DROP INDEX " + QuoteIdentifier(index.Name));
    }
    std::int64_t deleted = 0;
    {
        auto remove = PrepareBound(db, HistoryDeleteStatement(filter));
        remove.Run();
        deleted = db.Changes();
    }
    for (const auto& index : remade)
        db.Exec(index.Sql);
    transaction.Commit();
    return deleted;
}

// SQLite keeps names starting with "sqlite_" (in any case) for itself.
bool InternalName(std::string_view name) {
    constexpr std::string_view kPrefix = "sqlite_";
    return name.size() >= kPrefix.size() && TextEquals(name.substr(0, kPrefix.size()), kPrefix);
}

struct TSchema {
    std::vector<std::string> Creates;    // tables first, then indexes, in the file's order
    std::vector<std::string> TableNames; // tables whose rows are copied
    bool Sequence = false;               // sqlite_sequence: AUTOINCREMENT's last keys
};

// What the scratch database needs to hold the file's schema, or nothing when the file
// holds more than tables and indexes: a view, a trigger (which must fire as the rows
// go), a virtual table or SQLite's statistics. Those files are deleted from in place.
std::optional<TSchema> ReadSchema(SqliteDb& scratch) {
    auto st = scratch.Prepare("select type, name, sql, rootpage from old.sqlite_master "
                              "order by type = 'index', rowid");
    TSchema schema;
    while (st.Step()) {
        const std::string type = st.ColumnRaw(0);
        const std::string name = st.ColumnRaw(1);
        if (type == "index") {
            // An index without a statement belongs to a table's constraint and comes with it.
            if (!st.ColumnIsNull(2)) schema.Creates.push_back(st.ColumnRaw(2));
            continue;
        }
        if (type != "table" || st.ColumnInt64(3) == 0 || st.ColumnIsNull(2)) return std::nullopt;
        // sqlite_sequence comes with the first table of AUTOINCREMENT.
        if (InternalName(name)) {
            if (!TextEquals(name, "sqlite_sequence")) return std::nullopt;
            schema.Sequence = true;
            continue;
        }
        schema.Creates.push_back(st.ColumnRaw(2));
        schema.TableNames.push_back(name);
    }
    return schema;
}

// Deletes by making the file anew (see the top of this file) through db, a connection of
// the file's own (Rewriter). False, with nothing written, when the file has more than
// tables and indexes, or when something was committed to it between db's read that gave
// version and the moment the copy would be written over it: the caller then deletes in
// place.
bool DeleteByRebuild(SqliteDb& db, const TSqlStatement& filter, std::uint32_t version) {
    const std::string path = db.FileName();
    SqliteDb scratch;
    // A private temporary file, removed when closed (or when the process ends): the
    // same place VACUUM keeps its copy. Nothing of the file depends on it until the
    // copy is complete.
    scratch.OpenScratch();
    // The header settings the file was made with, before the scratch has a page.
    scratch.Exec("PRAGMA encoding='" + PragmaText(db, "encoding") + "'");
    scratch.Exec("PRAGMA page_size=" + PragmaText(db, "page_size"));
    scratch.Exec("PRAGMA auto_vacuum=" + PragmaText(db, "auto_vacuum"));
    scratch.Exec("PRAGMA cache_size=-32768");
    scratch.Prepare("ATTACH ? AS old").BindRawText(1, path).Run();

    {
        // One read of the file from the schema to the last row.
        SqliteTransaction copy(scratch);
        const std::optional<TSchema> schema = ReadSchema(scratch);
        if (!schema) return false;
        // Indexes before the rows, as VACUUM makes them: the rows come in Idx order,
        // which is date order, so each index grows at a few places at once instead of
        // sorting all its entries afterwards.
        for (const auto& create : schema->Creates)
            scratch.Exec(create);
        for (const auto& table : schema->TableNames) {
            const std::string into = "insert into main." + QuoteIdentifier(table) + " ";
            if (!TextEquals(table, "TopInfo")) {
                scratch.Exec(into + "select * from old." + QuoteIdentifier(table));
                continue;
            }
            TSqlStatement keep = HistoryKeptRowsStatement(filter, "old.TopInfo");
            keep.Sql = into + keep.Sql;
            PrepareBound(scratch, keep).Run();
        }
        // The copies above have written keys of their own: the file's are the ones to keep.
        if (schema->Sequence)
            scratch.Exec("delete from main.sqlite_sequence; "
                         "insert into main.sqlite_sequence select * from old.sqlite_sequence");
        for (const char* setting : {"user_version", "application_id"})
            scratch.Exec(std::string("PRAGMA main.") + setting + "=" +
                         PragmaText(scratch, std::string("old.") + setting));
        copy.Commit();
    }
    scratch.Exec("DETACH old");
    return db.ReplaceWith(scratch, version);
}

// A second connection of the file for making it anew, with the cache of db: the copy's
// write-back journals every page of the file it writes. It reads the file without
// mapping it: mapped, the count took three to four times the CPU and the write-back
// about a quarter more. Nothing for a file in WAL mode, a database without a file, or
// while db itself reads the file (a statement not yet done): the write-back would wait
// for that read, which cannot end meanwhile.
std::optional<SqliteDb> Rewriter(SqliteDb& db) {
    const std::string path = db.FileName();
    if (path.empty() || db.InTransaction() || db.InReadTransaction() ||
        TextEquals(PragmaText(db, "journal_mode"), "wal"))
        return std::nullopt;
    std::optional<SqliteDb> rewriter(std::in_place);
    rewriter->OpenForRewrite(path);
    rewriter->Exec("PRAGMA cache_size=" + PragmaText(db, "cache_size"));
    rewriter->Exec("PRAGMA mmap_size=0");
    return rewriter;
}

std::int64_t DeleteAndCompact(SqliteDb& db, const TSqlStatement& filter,
                              std::string* notCompacted) {
    std::optional<SqliteDb> rewriter = Rewriter(db);
    SqliteDb& counting = rewriter ? *rewriter : db;
    TRowCounts counts;
    std::uint32_t version = 0;
    {
        // The counts and the data version from one read of the connection that would
        // write the copy: it refuses to write over a file that changed since, so the
        // count is the copy's.
        SqliteTransaction read(counting);
        counts = CountRows(counting, filter);
        version = counting.DataVersion();
        read.Commit();
    }
    const bool large = IsLarge(counts.Selected, counts.All);
    if (large && rewriter && DeleteByRebuild(*rewriter, filter, version)) return counts.Selected;
    rewriter.reset();
    const std::int64_t deleted = DeleteRows(db, filter, large);
    // The rows are gone for good once the delete commits: a vacuum that fails after it (a
    // full disk: it needs room for a copy of the file) leaves the file whole and merely
    // uncompacted, which must not be reported as a failed deletion.
    try {
        db.Exec("VACUUM;");
    } catch (const DbError& e) {
        LogWarn(std::string("history deleted, file not compacted: ") + e.what());
        if (notCompacted != nullptr) *notCompacted = e.what();
    }
    return deleted;
}

} // namespace

std::int64_t DeleteHistory(RankStore& store, const TRunState& run,
                           const THistoryFilter& chosen, std::string* notCompacted) {
    // Closing the recording connection in the middle of a run would cost the run's
    // sightings of the current keyword, so a deletion waits until the run is over.
    if (run.Searching || store.Recording().InTransaction()) {
        throw HistoryDeleteRefused(std::string(kDeleteDuringRunMessage));
    }
    const TSqlStatement& filter = chosen.Clause();
    SqliteDb& db = AnalysisDb(store);

    store.CloseRecording();
    std::int64_t deleted = 0;
    try {
        const DeleteSettings settings(db);
        deleted = DeleteAndCompact(db, filter, notCompacted);
    } catch (...) {
        // Later sightings must still be stored: bring the recording connection back
        // before reporting the failure.
        try {
            store.ConnectRecording();
        } catch (const DbError&) {
            // The delete's own failure is the one to report.
        }
        throw;
    }
    store.ConnectRecording();
    return deleted;
}

} // namespace sorvex
