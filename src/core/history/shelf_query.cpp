/*
 * Streams one keyword's shelf. It first collects the matching searches from SearchRuns with the
 * fields their completeness is judged by, then for each search reads its sightings joined to the
 * goods' names and hands each row to the callback. The runs statement is reset before the
 * sightings statement is prepared. The remaining functions turn a row into the fields ShelfFields
 * names, either as texts or as one JSON line.
 */
#include "core/history/shelf_query.h"

#include "core/history/run_log.h"
#include "core/store/run_log_schema.h"
#include "core/store/shelf_schema.h"
#include "core/store/sqlite_db.h"
#include "core/support/json_line.h"

namespace sorvex {
namespace {

// A NULL column gives none; this is used for Organic, price and sales.
std::optional<std::int64_t> OptionalInt(const SqliteStatement& st, int column) {
    if (st.ColumnIsNull(column)) return std::nullopt;
    return st.ColumnInt64(column);
}

// Gives empty text for none, so the cell stays blank.
std::string OptionalText(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

} // namespace

void ReadShelf(SqliteDb& db, const TShelfQuery& query,
               const std::function<void(const TShelfRow&)>& each) {
    // An empty keyword would select every keyword's runs.
    if (query.KeyWord.empty() || !HasShelf(db) || !HasRunLog(db)) return;
    // The runs by the keyword's index, with what their completeness is judged by; not
    // through ReadSearchRuns, whose confirmation test looks through the whole run log for
    // every run it reads.
    std::string sql = "select Idx, StartTime, Stopped, RecordFailed, PagesFailed from "
                      "SearchRuns where KeyWord = ?";
    // The filters are added in the same order as the binds below, and the counter i keeps the
    // placeholders matched. A new filter needs both, in the same position.
    if (query.Run) sql += " and Idx = ?";
    if (query.From) sql += " and StartTime >= ?";
    if (query.To) sql += " and StartTime < ?";
    auto runs = db.Prepare(sql + " order by StartTime, Idx");
    int i = 0;
    runs.Bind(++i, query.KeyWord);
    if (query.Run) runs.BindInt64(++i, *query.Run);
    if (query.From) runs.BindDateTime(++i, *query.From);
    if (query.To) runs.BindDateTime(++i, *query.To);
    std::vector<TSearchRunLog> selected;
    while (runs.Step()) {
        TSearchRunLog run;
        run.Idx = runs.ColumnInt64(0);
        // A start time that does not read as a date becomes 0 instead of failing the search.
        run.StartTime = runs.ColumnDateTime(1).value_or(0);
        run.Stopped = runs.ColumnInt(2) != 0;
        run.RecordFailed = runs.ColumnInt(3) != 0;
        run.PagesFailed = ParsePagesFailed(runs.ColumnText(4));
        selected.push_back(std::move(run));
    }
    runs.Reset();
    auto st = db.Prepare(
        "select s.Page, s.Rank, s.Organic, g.GoodId, g.Shop, g.Title, g.Location, s.Price, "
        "s.Sales from ShelfSightings s join ShelfGoods g on g.Id = s.Goods where s.Run = ? "
        "order by s.Rank");
    // One row is reused for every entry. The run fields are set once per search, and every entry
    // field is overwritten before each call.
    TShelfRow row;
    for (const auto& run : selected) {
        row.Run = run.Idx;
        row.Time = run.StartTime;
        row.Complete = run.Complete();
        // Resetting before rebinding lets one prepared statement serve every search.
        st.Reset();
        st.BindInt64(1, run.Idx);
        while (st.Step()) {
            row.PageIdx = st.ColumnInt(0);
            row.GoodIdx = st.ColumnInt(1);
            const auto organic = OptionalInt(st, 2);
            // The stored organic number is read as 64 bits and narrowed to the row's 32-bit field.
            row.Organic = organic ? std::optional<std::int32_t>(static_cast<std::int32_t>(*organic))
                                  : std::nullopt;
            // The text columns are taken as the bytes stored.
            row.GoodId = st.ColumnRaw(3);
            row.Shop = st.ColumnRaw(4);
            row.Title = st.ColumnRaw(5);
            row.Location = st.ColumnRaw(6);
            row.PriceFen = OptionalInt(st, 7);
            row.Sales = OptionalInt(st, 8);
            each(row);
        }
    }
    st.Reset();
}

// ShelfTexts and ShelfJsonLine write their values in this order; a field added here must be added
// to both.
const std::vector<std::string>& ShelfFields() {
    static const std::vector<std::string> fields = {
        "Run",  "Time",  "Complete", "PageIdx", "GoodIdx", "Organic",  "GoodId",
        "Shop", "Title", "Location", "Price",   "Sales",   "Sponsored"};
    return fields;
}

std::string FenText(std::int64_t fen) {
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 is negated
    // without overflow.
    const std::uint64_t magnitude =
        fen < 0 ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
    const std::uint64_t cents = magnitude % 100;
    // Cents under 10 get a leading zero: 705 gives "7.05" and -120 gives "-1.20".
    return (fen < 0 ? "-" : "") + std::to_string(magnitude / 100) + (cents < 10 ? ".0" : ".") +
           std::to_string(cents);
}

std::vector<std::string> ShelfTexts(const TShelfRow& row) {
    return {std::to_string(row.Run),
            DateTimeToText(row.Time),
            row.Complete ? "1" : "0",
            std::to_string(row.PageIdx),
            std::to_string(row.GoodIdx),
            row.Organic ? std::to_string(*row.Organic) : std::string(),
            row.GoodId,
            row.Shop,
            row.Title,
            row.Location,
            row.PriceFen ? FenText(*row.PriceFen) : std::string(),
            OptionalText(row.Sales),
            row.Sponsored() ? "1" : "0"};
}

std::string ShelfJsonLine(const TShelfRow& row) {
    JsonLine line;
    line.Add("Run", row.Run)
        .Add("Time", DateTimeToText(row.Time))
        .Add("Complete", row.Complete)
        .Add("PageIdx", row.PageIdx)
        .Add("GoodIdx", row.GoodIdx)
        .Add("Organic", row.Organic ? std::optional<std::int64_t>(*row.Organic) : std::nullopt)
        .Add("GoodId", row.GoodId)
        .Add("Shop", row.Shop)
        .Add("Title", row.Title)
        .Add("Location", row.Location)
        .Raw("Price", row.PriceFen ? FenText(*row.PriceFen) : "null")
        .Add("Sales", row.Sales)
        .Add("Sponsored", row.Sponsored());
    return line.Str();
}

} // namespace sorvex
