/*
 * Implements HistoryRowStream: the constructor prepares the history or never-shown statement
 * inside a read transaction on the store's analysis connection. The first Next starts a reading
 * thread that keeps up to kBatchesAhead batches queued in ready_, guarded by mutex_ and signalled
 * through changed_, while the caller drains them. StopReading joins that thread, so Rewind and
 * GoodCount use the connection on the caller's thread alone. The goods count comes from the
 * distinct GoodIds of one full pass or from a separate count statement, and is kept in goodCount_
 * for the rest of the snapshot.
 */
#include "core/history/history_stream.h"

#include "core/history/bound_query.h"
#include "core/history/history_bands.h"
#include "core/history/history_query.h"
#include "core/store/rank_store.h"

#include <utility>

namespace sorvex {

// A batch size of 0 becomes 1, because with 0 the short-batch test in ReadAhead could never mark
// the last batch. rows_(Begin(filter)) relies on db_, query_ and snapshot_ being declared before
// rows_, so they are already initialised when Begin runs.
HistoryRowStream::HistoryRowStream(RankStore& store, Query query, const THistoryFilter& filter,
                                   std::size_t batchRows)
    : db_(AnalysisDb(store)), query_(query), batchRows_(batchRows == 0 ? 1 : batchRows),
      filter_(query == Query::History ? filter.Clause() : TSqlStatement{}), rows_(Begin(filter)) {}

SqliteStatement HistoryRowStream::Begin(const THistoryFilter& filter) {
    // A read transaction holds the file's shared lock from the first read (choosing the
    // statement reads the table's Idx range) to the last. It changes nothing: the guard's
    // rollback ends it as well as a commit would.
    if (!db_.InTransaction()) snapshot_.emplace(db_);
    return PrepareRows(db_, query_ == Query::History ? HistoryReadStatement(db_, filter)
                                                     : NeverShownStatement(filter.Boxes()));
}

const std::vector<std::string>& HistoryRowStream::Fields() const {
    return query_ == Query::History ? HistoryFields() : NeverShownFields();
}

HistoryRowStream::~HistoryRowStream() {
    StopReading();
}

void HistoryRowStream::StartReading() {
    // Asked once, on this thread while no reading thread uses the connection.
    if (!goodsFromRows_) {
        // Decided only on the first StartReading; later starts after a Rewind or GoodCount keep
        // the answer.
        goodsFromRows_ =
            countGoodsAhead_ && query_ == Query::History && GoodsCountableFromRows(db_);
    }
    // StopReading left stop_ true, so it is cleared before a new reader thread starts.
    stop_ = false;
    readerDone_ = false;
    reader_ = std::thread([this] { ReadAhead(); });
}

void HistoryRowStream::StopReading() {
    // Not joinable means no reader was started or it was already joined.
    if (!reader_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

void HistoryRowStream::ReadAhead() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Waits while kBatchesAhead batches are queued, so at most four batches plus the one
            // being read are held.
            changed_.wait(lock, [this] { return stop_ || ready_.size() < kBatchesAhead; });
            if (stop_) return;
        }
        std::optional<ResultTable> batch;
        std::exception_ptr failure;
        try {
            batch = ReadRows(rows_, Fields(), batchRows_);
        } catch (...) {
            failure = std::current_exception();
        }
        // A batch shorter than batchRows_ means the statement is exhausted. With 256-row batches,
        // 1000 rows end on a 232-row batch; 1024 rows end on an empty batch, which is not queued.
        const bool last = failure || batch->RowCount() < batchRows_;
        const bool countRows = *goodsFromRows_;
        // passGoods_ is filled outside the lock because only this thread touches it while it runs.
        if (countRows && batch) passGoods_.Add(*batch, HistoryGoodIdColumn());
        {
            std::lock_guard lock(mutex_);
            if (batch && batch->RowCount() > 0) ready_.push_back(std::move(*batch));
            // failure_ is set alongside the last good batch, so Next hands out the rows read
            // before the failure first and rethrows only after them.
            failure_ = failure;
            readerDone_ = last;
        }
        changed_.notify_all();
        if (last) {
            // A count from rows needs a complete pass; a pass stopped early never reaches this
            // point.
            if (!failure && countRows) {
                goodCount_ = passGoods_.Count();
            } else if (!failure && countGoodsAhead_ && !goodCount_) {
                // Otherwise the reader runs the count statement itself. A failure leaves
                // goodCount_ empty.
                try {
                    goodCount_ = ReadGoodCount();
                } catch (...) {
                    // GoodCount asks again on the caller's thread, which then reports it.
                }
            }
            return;
        }
    }
}

std::int64_t HistoryRowStream::ReadGoodCount() {
    // The never-shown query has no goods count.
    if (query_ != Query::History) return 0;
    auto goods = PrepareBound(db_, HistoryGoodCountStatement(filter_));
    return ReadCount(goods);
}

ResultTable HistoryRowStream::Next() {
    // Also restarts the reader after Rewind or GoodCount has joined it; reading then continues
    // where the statement stopped.
    if (!reader_.joinable()) StartReading();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || readerDone_; });
    if (ready_.empty()) {
        // The failure is handed out once; later calls get an empty table with the query's fields.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return ResultTable(Fields());
    }
    ResultTable batch = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    // Wakes the reader, which may be waiting for room in the queue.
    changed_.notify_all();
    rowsRead_ += static_cast<std::int64_t>(batch.RowCount());
    return batch;
}

void HistoryRowStream::Rewind() {
    // The reader is joined first, so clearing the queue and resetting the statement cannot race
    // with it. goodsFromRows_ and goodCount_ are kept because the snapshot is the same.
    StopReading();
    ready_.clear();
    failure_ = nullptr;
    rows_.Reset();
    rowsRead_ = 0;
    passGoods_.Clear();
}

std::int64_t HistoryRowStream::GoodCount() {
    StopReading(); // the connection is this thread's again
    // Reuses a count the reader already produced; otherwise the count runs here.
    if (!goodCount_) goodCount_ = ReadGoodCount();
    return *goodCount_;
}

} // namespace sorvex
