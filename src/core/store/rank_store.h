// The ranking database "ZoroVuzV3.db": schema, upgrades and the two connections.
//
// Connections:
//  - Recording(): creates and upgrades the schema, keeps the KeyWords table and takes the
//    sightings. The search run wraps each keyword in a transaction (rolled back on an
//    error) and the rank recorder inserts its TopInfo rows through Recording() inside it:
//        SqliteTransaction keyword(store.Recording());
//        auto st = store.Recording().Prepare("insert into TopInfo(GoodId, ...) values(?, ...)");
//        st.Bind(1, good.GoodId).Bind(2, ...); st.Run();
//        keyword.Commit();
//  - Analysis(): history queries, counts, drop-down lists and deletion; every statement
//    commits on its own. It opens on first use. Deletion of history rows goes:
//        store.CloseRecording();            // refused while a run's transaction is open
//        ...delete and "VACUUM;", or the file made anew, on store.Analysis()...
//        store.ConnectRecording();          // runs statements that became pending
// Both connections have a busy timeout (other processes), and the recording connection
// never spills pages before its commit, so a history read during a run's open
// transaction does not fail with "database is locked". Both live
// on the one GUI thread, so a statement must not stay half-stepped across a commit of the
// other connection: step it to the end or destroy it (it holds its read lock until then,
// and the commit would wait out the timeout and fail).
//
// Stored values: text as GBK bytes in TEXT ('' for empty), date-times as the 23-character
// text StoredDateTime() gives ("2014-11-17 21:34:56:789").
//
// A store that failed to open stays usable as an object: OpenRankStore() reports the
// failure through its result and OpenError(), and every later operation throws DbError.
#pragma once

#include "core/store/sqlite_db.h"
#include "core/support/date_time.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvex {

class RankStore {
public:
    static constexpr const char* kFileName = "ZoroVuzV3.db";

    // programDir: the program directory, with or without a trailing separator.
    explicit RankStore(std::string programDir);
    ~RankStore();
    RankStore(const RankStore&) = delete;
    RankStore& operator=(const RankStore&) = delete;

    // Creates or upgrades the file and opens both connections. Never throws: false on
    // failure, with SQLite's message in OpenError(); the steps after the failure are
    // skipped and later operations fail with DbError.
    bool OpenRankStore();
    // For a caller that only reads: a file that needs no upgrade is opened on the analysis
    // connection alone (the history indexes and the run log are made when missing, as
    // OpenRankStore makes them); anything else goes through OpenRankStore. The recording
    // connection stays closed until ConnectRecording.
    bool OpenForReading();
    const std::string& OpenError() const { return openError_; }
    // True when the last OpenRankStore() found no file (or a file without any table).
    bool Created() const { return created_; }

    const std::string& FilePath() const { return path_; }

    SqliteDb& Recording() { return recording_; }
    // Opens the analysis connection on first use once the store has opened.
    SqliteDb& Analysis();
    void CloseAnalysis() { analysis_.Close(); }

    // Closes the recording connection; throws DbError while a transaction is open on it
    // (closing would silently roll back a run's sightings).
    void CloseRecording();
    // Opens the recording connection (again; refused like CloseRecording() while a
    // transaction is open) and runs the pending statements when the run-on-connect flag
    // is set. A failing pending statement rolls the batch back,
    // clears the flag (the list stays) and throws DbError.
    void ConnectRecording();
    // Called when the recording connection starts waiting for another connection's lock
    // (a commit waits for every reader of the file): a reader of this process can stop
    // and let it through. Kept across reconnections; see SqliteDb::OnWait.
    void OnRecordingWait(std::function<void()> hook);

    // The record-count label's request for GoodInfo's "count" column: reconnects the
    // recording connection (running what is pending), and when the column is missing makes
    // its ALTER statement the only pending one, to run on the next connect. Throws DbError.
    void RequestGoodInfoCount();

    // Pending schema statements and the run-on-connect flag.
    const std::vector<std::string>& Pending() const { return pending_; }
    bool RunOnConnect() const { return runOnConnect_; }
    // Every pending statement that ran (committed) since the store was made, in order.
    const std::vector<std::string>& ExecutedStatements() const { return executed_; }

    // Analysis first, then recording.
    void Close();

    // The stored date-time text "yyyy-mm-dd hh:nn:ss:zzz".
    static std::string StoredDateTime(TDateTime value) { return DateTimeToText(value); }

    // The nine CREATE statements, in creation order (GoodInfo, TopInfo, SearchInfo,
    // KeyWords, Config, CountInfo, KeyWordCategory, ShopInfo, MsgInfo).
    static const std::vector<std::string>& CreateStatements();
    // The upgrade statements an existing file with these tables needs, in order.
    static std::vector<std::string> UpgradeStatements(SqliteDb& db);

private:
    void RunPendingBatch();
    void OpenAnalysis();

    std::string path_;
    SqliteDb recording_;
    SqliteDb analysis_;
    std::string analysisPath_; // set once the open procedure reached the analysis step
    std::vector<std::string> pending_;
    bool runOnConnect_ = false;
    std::vector<std::string> executed_;
    std::function<void()> recordingWait_;
    std::string openError_;
    bool created_ = false;
};

} // namespace sorvex
