/*
 * Keeps reminders in the HintLog table. EnsureHintLog creates the table, AppendHintLog inserts one
 * row and trims old ones, and LoadHintLog reads the newest rows back oldest first. Each function
 * catches DbError, so a read-only or locked file leaves reminders unkept rather than failing.
 */
#include "core/store/hint_log.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"

#include <algorithm>

namespace sorvex {
namespace {

constexpr std::string_view kCreate =
    "CREATE TABLE IF NOT EXISTS HintLog( Idx Integer primary key,  ShownAt dateTime default "
    "NULL,  Title text default NULL,  Body text default NULL)";

bool HasHintLog(SqliteDb& db) {
    return ContainsName(db.TableNames(), "HintLog");
}

} // namespace

void EnsureHintLog(SqliteDb& db) {
    try {
        // The table is only made in a file that already holds TopInfo.
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        db.Exec(kCreate);
    } catch (const DbError&) {
        // Read-only or locked: the list then holds this session's reminders only.
    }
}

void AppendHintLog(SqliteDb& db, const THintLogEntry& entry, std::size_t limit) {
    try {
        if (!db.IsOpen() || !HasHintLog(db)) return;
        auto add = db.Prepare("insert into HintLog(ShownAt, Title, Body) values(?, ?, ?)");
        add.BindDateTime(1, entry.When).BindRawText(2, entry.Title).BindRawText(3, entry.Text);
        add.Run();
        // Keys only grow: everything below the limit's newest key goes.
        auto trim =
            db.Prepare("delete from HintLog where Idx <= (select max(Idx) from HintLog) - ?");
        // With limit 1000 and newest Idx 1500, rows up to Idx 500 are deleted.
        trim.BindInt64(1, static_cast<std::int64_t>(limit));
        trim.Run();
    } catch (const DbError&) {
        // Busy or read-only: shown all the same, only not kept.
    }
}

std::vector<THintLogEntry> LoadHintLog(SqliteDb& db, std::size_t limit) {
    std::vector<THintLogEntry> entries;
    try {
        if (!db.IsOpen() || !HasHintLog(db)) return entries;
        // Newest first so that LIMIT keeps the newest rows; the reverse below restores
        // oldest-first order.
        auto st = db.Prepare("select ShownAt, Title, Body from HintLog order by Idx desc limit ?");
        st.BindInt64(1, static_cast<std::int64_t>(limit));
        while (st.Step())
            entries.push_back({st.ColumnDateTime(0).value_or(0), st.ColumnRaw(1), st.ColumnRaw(2)});
    } catch (const DbError&) {
        // A failure part way yields an empty list, not a partial one.
        entries.clear();
    }
    std::reverse(entries.begin(), entries.end());
    return entries;
}

} // namespace sorvex
