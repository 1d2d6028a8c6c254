// The rows of a history or never-shown query read a batch at a time, for writers that put
// them out as they come: whoever writes a year of sightings holds one batch, never the
// year. Rows, order and counts are those of QueryHistory and QueryNeverShown.
#pragma once

#include "core/history/history_filter.h"
#include "core/history/result_table.h"
#include "core/store/sqlite_db.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sorvex {

class RankStore;

// A thread of the stream's own reads the batches a few ahead of the caller, so that
// SQLite's reading and the caller's writing run side by side; the stream's connection is
// only ever used by one thread at a time.
class HistoryRowStream {
public:
    enum class Query { History, NeverShown };
    static constexpr std::size_t kBatchRows = 256;
    static constexpr std::size_t kBatchesAhead = 4;

    // Takes a read snapshot of the file that lasts as long as the stream: the rows, a
    // second pass over them and the goods count all see one state of the file. The
    // never-shown query reads the filter's boxes. Throws DbError on database failures.
    HistoryRowStream(RankStore& store, Query query, const THistoryFilter& filter,
                     std::size_t batchRows = kBatchRows);
    ~HistoryRowStream();
    HistoryRowStream(const HistoryRowStream&) = delete;
    HistoryRowStream& operator=(const HistoryRowStream&) = delete;

    const std::vector<std::string>& Fields() const;
    // The next rows in the query's order; an empty table once every row was read. A read
    // that failed throws here (DbError), after the rows read before it.
    ResultTable Next();
    // Starts again at the first row, in the same snapshot.
    void Rewind();
    // Rows read since the first row (or the last Rewind).
    std::int64_t RowsRead() const { return rowsRead_; }
    // The goods count of the history query's filter (宝贝总数); 0 for the never-shown one.
    std::int64_t GoodCount();
    // Asks the reading thread to count the goods while it reads the rows (or right after
    // the last one), while the caller is still writing rows out. Before the first Next.
    void CountGoodsAhead() { countGoodsAhead_ = true; }

private:
    SqliteStatement Begin(const THistoryFilter& filter);
    void StartReading();
    // Stops the reading thread and waits for it; the statement stays where it stopped.
    void StopReading();
    void ReadAhead();
    std::int64_t ReadGoodCount();

    SqliteDb& db_;
    Query query_;
    std::size_t batchRows_;
    TSqlStatement filter_;
    std::optional<SqliteTransaction> snapshot_;
    SqliteStatement rows_;
    std::int64_t rowsRead_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ResultTable> ready_; // read, not yet handed out
    bool readerDone_ = false;       // every row read, or a read failed
    bool countGoodsAhead_ = false;
    // The goods ids of the pass so far, when they give the goods count (see
    // GoodsCountableFromRows); used by the reading thread only while it runs.
    std::optional<bool> goodsFromRows_;
    DistinctValues passGoods_;
    std::optional<std::int64_t> goodCount_; // the same in every pass of the snapshot
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread reader_;
};

} // namespace sorvex
