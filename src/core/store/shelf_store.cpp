/*
 * Writes a keyword search's result entries into the shelf tables and prunes the oldest runs from
 * them. WriteShelf first clears any sightings under the run key. It then inserts or updates each
 * goods by GoodId, takes its Id from the RETURNING row, and inserts one sighting per entry, all
 * inside the caller's transaction. PruneShelf works in a transaction of its own: it repeatedly
 * takes the smallest Run left in ShelfSightings and looks up that run's StartTime in SearchRuns.
 * It stops at the first run not older than the cutoff; otherwise it deletes that run's sightings
 * and any goods left without a sighting.
 */
#include "core/store/shelf_store.h"

#include "core/store/run_log_schema.h"
#include "core/store/shelf_schema.h"
#include "core/store/sqlite_db.h"

namespace sorvex {
namespace {

// Both int32 and int64 optionals widen to int64 here. An empty optional binds NULL, as for an ad's
// Organic or an unreadable price or sale count.
template <typename T> void BindOptional(SqliteStatement& st, int index, const std::optional<T>& v) {
    if (v) {
        st.BindInt64(index, static_cast<std::int64_t>(*v));
    } else {
        st.BindNull(index);
    }
}

} // namespace

void WriteShelf(SqliteDb& db, std::int64_t run, TDateTime seen,
                const std::vector<TShelfEntry>& entries) {
    // The goods row takes what the newest search saw; its first sighting stays.
    auto goods =
        db.Prepare("insert into ShelfGoods(GoodId, Title, Shop, Location, FirstSeen, LastSeen) "
                   "values(?1, ?2, ?3, ?4, ?5, ?5) on conflict(GoodId) do update set Title = "
                   "excluded.Title, Shop = excluded.Shop, Location = excluded.Location, LastSeen = "
                   "excluded.LastSeen returning Id");
    // A run-log key can come again once its rows were deleted (keys are max + 1): what is
    // left of the shelf under it belongs to that earlier search.
    db.Prepare("delete from ShelfSightings where Run = ?").BindInt64(1, run).Run();
    // The delete comes before this return, so an empty entry list still clears whatever an earlier
    // search left under a reused run key.
    if (entries.empty()) return;
    auto sighting = db.Prepare("insert into ShelfSightings(Run, Rank, Organic, Page, Goods, "
                               "Price, Sales) values(?, ?, ?, ?, ?, ?, ?)");
    const std::string seenText = DateTimeToText(seen);
    for (const auto& entry : entries) {
        if (entry.GoodId.empty()) continue;
        goods.BindRawText(1, entry.GoodId)
            .BindRawText(2, entry.Title)
            .BindRawText(3, entry.Shop)
            .BindRawText(4, entry.Location)
            .BindRawText(5, seenText);
        // The RETURNING row carries the Id on both paths, a new insert and an update on conflict.
        // The Reset finishes the statement before the next goods is bound.
        goods.Step();
        const std::int64_t id = goods.ColumnInt64(0);
        goods.Reset();
        sighting.BindInt64(1, run).BindInt64(2, entry.Rank);
        BindOptional(sighting, 3, entry.Organic);
        sighting.BindInt64(4, entry.Page).BindInt64(5, id);
        BindOptional(sighting, 6, entry.PriceFen);
        BindOptional(sighting, 7, entry.Sales);
        sighting.Run();
        sighting.Reset();
    }
}

std::int64_t PruneShelf(SqliteDb& db, TDateTime before, int maxRuns) {
    if (maxRuns <= 0 || !HasShelf(db) || !HasRunLog(db)) return 0;
    SqliteTransaction step(db);
    auto oldest = db.Prepare("select Run from ShelfSightings order by Run limit 1");
    auto started = db.Prepare("select StartTime from SearchRuns where Idx = ?");
    auto goodsOf = db.Prepare("select distinct Goods from ShelfSightings where Run = ?");
    auto dropRun = db.Prepare("delete from ShelfSightings where Run = ?");
    auto dropGoods = db.Prepare("delete from ShelfGoods where Id = ?1 and not exists (select 1 "
                                "from ShelfSightings where Goods = ?1)");
    const std::string beforeText = DateTimeToText(before);
    std::int64_t removed = 0;
    for (int i = 0; i < maxRuns; ++i) {
        oldest.Reset();
        if (!oldest.Step()) break;
        const std::int64_t run = oldest.ColumnInt64(0);
        oldest.Reset();
        started.Reset();
        started.BindInt64(1, run);
        // Run-log keys grow with time, so the oldest run decides: once it is young
        // enough, every later one is too.
        if (started.Step() && !started.ColumnIsNull(0) && started.ColumnRaw(0) >= beforeText) break;
        started.Reset();
        // The goods ids are collected before the sightings are deleted, since afterwards this
        // query finds none.
        std::vector<std::int64_t> goods;
        goodsOf.Reset();
        goodsOf.BindInt64(1, run);
        while (goodsOf.Step())
            goods.push_back(goodsOf.ColumnInt64(0));
        goodsOf.Reset();
        dropRun.Reset();
        dropRun.BindInt64(1, run);
        dropRun.Run();
        removed += db.Changes();
        for (const auto id : goods) {
            dropGoods.Reset();
            dropGoods.BindInt64(1, id);
            dropGoods.Run();
        }
    }
    // A break can leave oldest or started stepped; resetting them ends those reads before the
    // commit.
    oldest.Reset();
    started.Reset();
    step.Commit();
    return removed;
}

} // namespace sorvex
