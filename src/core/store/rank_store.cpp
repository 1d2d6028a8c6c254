#include "core/store/rank_store.h"

#include "core/platform/program_dir.h"
#include "core/store/history_indexes.h"
#include "core/store/hint_log.h"
#include "core/store/run_log_schema.h"
#include "core/store/shelf_schema.h"
#include "core/support/errors.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace sorvex {

RankStore::RankStore(std::string programDir)
    : path_(JoinPath(programDir.empty() ? std::string(".") : programDir, kFileName)) {}

RankStore::~RankStore() {
    Close();
}

bool RankStore::OpenRankStore() {
    openError_.clear();
    created_ = false;
    try {
        recording_.Close();
        analysis_.Close();
        analysisPath_.clear();

        std::error_code ec;
        const std::u8string u8path(path_.begin(), path_.end()); // the path is UTF-8
        const bool exists = std::filesystem::exists(std::filesystem::path(u8path), ec);
        bool fresh = !exists;
        if (exists) {
            pending_.clear();
            ConnectRecording();
            // A file without any table is what an interrupted first start leaves behind:
            // build it like a missing one rather than leave it without its main tables.
            if (recording_.TableNames().empty()) {
                fresh = true;
            } else {
                pending_ = UpgradeStatements(recording_);
                if (!pending_.empty()) runOnConnect_ = true;
            }
        }
        if (fresh) {
            pending_ = CreateStatements();
            runOnConnect_ = true;
            created_ = true;
        }
        recording_.Close();
        ConnectRecording();
        // Not schema statements: they never enter the pending batch.
        EnsureHistoryIndexes(recording_);
        EnsureRunLog(recording_);
        EnsureShelf(recording_);
        EnsureHintLog(recording_);

        analysisPath_ = path_;
        OpenAnalysis();
        return true;
    } catch (const std::exception& e) {
        openError_ = e.what();
        return false;
    }
}

bool RankStore::OpenForReading() {
    openError_.clear();
    created_ = false;
    std::error_code ec;
    const std::u8string u8path(path_.begin(), path_.end()); // the path is UTF-8
    if (!std::filesystem::exists(std::filesystem::path(u8path), ec)) return OpenRankStore();
    try {
        recording_.Close();
        analysis_.Close();
        analysisPath_ = path_;
        OpenAnalysis();
        // SQLite's own default: the big cache serves a window asking of the same rows again
        // and again; a reader that reads once would only pay a page fault per page kept.
        analysis_.Exec("PRAGMA cache_size=-2000");
        if (!analysis_.TableNames().empty() && UpgradeStatements(analysis_).empty()) {
            EnsureHistoryIndexes(analysis_);
            EnsureRunLog(analysis_);
            EnsureShelf(analysis_);
            EnsureHintLog(analysis_);
            return true;
        }
    } catch (const std::exception&) {
        // Whatever went wrong, the full open below reports it.
    }
    analysis_.Close();
    analysisPath_.clear();
    return OpenRankStore();
}

SqliteDb& RankStore::Analysis() {
    if (!analysis_.IsOpen() && !analysisPath_.empty()) OpenAnalysis();
    return analysis_;
}

void RankStore::OpenAnalysis() {
    analysis_.Open(analysisPath_);
    // The history page asks several questions of the same rows in a row (the rows, their
    // goods count, the next filter): keep their pages instead of reading them again.
    analysis_.Exec("PRAGMA cache_size=-32768");
}

void RankStore::CloseRecording() {
    if (recording_.InTransaction()) {
        throw DbError("the recording connection has an open transaction");
    }
    recording_.Close();
}

void RankStore::ConnectRecording() {
    CloseRecording();
    recording_.Open(path_);
    if (recordingWait_) recording_.OnWait(recordingWait_);
    // A run's transaction must keep only its reserved lock until it commits: spilling
    // pages into the file mid-run would take the exclusive lock, and the analysis
    // connection on the same thread would then wait out its timeout and fail.
    recording_.Exec("PRAGMA cache_spill=OFF");
    if (runOnConnect_) RunPendingBatch();
}

void RankStore::RunPendingBatch() {
    runOnConnect_ = false;
    // A failure rolls the batch back: left open, later inserts would never be committed.
    SqliteTransaction batch(recording_);
    for (const auto& statement : pending_)
        recording_.Exec(statement);
    batch.Commit();
    executed_.insert(executed_.end(), pending_.begin(), pending_.end());
}

void RankStore::RequestGoodInfoCount() {
    ConnectRecording();
    (void)recording_.TableNames();
    if (!ContainsName(recording_.ColumnNames("GoodInfo"), "count")) {
        pending_ = {"ALTER TABLE Goodinfo ADD count int(11) default NULL"};
        runOnConnect_ = true;
    }
}

void RankStore::OnRecordingWait(std::function<void()> hook) {
    recordingWait_ = std::move(hook);
    if (!recording_.IsOpen()) return;
    if (recordingWait_) {
        recording_.OnWait(recordingWait_);
    } else {
        recording_.SetBusyTimeout(SqliteDb::kBusyTimeoutMs);
    }
}

void RankStore::Close() {
    analysis_.Close();
    recording_.Close();
}

} // namespace sorvex
