/*
 * Checks that HistoryRowStream, reading a generated history file in batches, yields cell for cell
 * what QueryHistory and QueryNeverShown return when they load the whole result at once. Each test
 * calls Make first, which generates the file and only then opens the store for reading.
 * StreamedCells pulls batches until an empty one and flattens them with the same row-major walk
 * that LoadedCells uses. Filter text that is not a plain index is refused when the stream is
 * built.
 */
#include "core/history/history_query.h"
#include "core/history/history_stream.h"
#include "core/store/rank_store.h"
#include "core/support/date_time.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::TempDir;

// Every cell as the grid shows it, row by row.
void AppendCells(const ResultTable& table, std::vector<std::string>& cells) {
    // Rows outer, columns inner, so batches appended one after another line up with the single
    // loaded table.
    for (size_t r = 0; r < table.RowCount(); ++r)
        for (size_t c = 0; c < table.ColumnCount(); ++c)
            cells.push_back(table.DisplayText(r, c));
}

std::vector<std::string> LoadedCells(const ResultTable& table) {
    std::vector<std::string> cells;
    AppendCells(table, cells);
    return cells;
}

// Every batch of the stream, in order.
std::vector<std::string> StreamedCells(HistoryRowStream& stream) {
    std::vector<std::string> cells;
    // An empty batch marks the end, so a stream with no matching rows gives an empty vector
    // without any batch being appended.
    for (ResultTable batch = stream.Next(); batch.RowCount() > 0; batch = stream.Next()) {
        // Each stream here is built with a batch size of 7, so any larger batch means the size was
        // ignored.
        EXPECT_LE(batch.RowCount(), 7u);
        AppendCells(batch, cells);
    }
    return cells;
}

// A generated file of some rows, opened as a reading command opens it.
class HistoryStream : public ::testing::Test {
protected:
    void Make(int rows) {
        test::THistoryDbOptions options;
        options.Rows = rows;
        contents = test::GenerateHistoryDb(dir.path(), options);
        ASSERT_TRUE(store.OpenForReading()) << store.OpenError();
    }

    TempDir dir;
    test::THistoryDbContents contents;
    // Declared after dir because members are built in order and the store takes dir.path() when
    // the fixture is constructed.
    RankStore store{dir.path()};
};

// Small batches, a second pass and the counts give exactly what the loaded query gives.
TEST_F(HistoryStream, BatchesPassesAndCountsAreTheLoadedQuerys) {
    Make(3000);

    THistoryFilterBoxes week;
    week.UserName = contents.UserNames[0];
    week.StartDate = TodayDate() - 60;
    week.EndDate = TodayDate() + 1;
    // The first pass runs with no filter, the second with a user name and a date window.
    for (const THistoryFilterBoxes& boxes : {THistoryFilterBoxes{}, week}) {
        const THistoryResult loaded = QueryHistory(store, boxes);
        // More than 7 records forces at least two batches, so the seam between batches is compared
        // too.
        ASSERT_GT(loaded.RecordCount, 7);
        HistoryRowStream stream(store, HistoryRowStream::Query::History, boxes, 7);
        const auto first = StreamedCells(stream);
        EXPECT_EQ(first, LoadedCells(loaded.Rows));
        EXPECT_EQ(stream.RowsRead(), loaded.RecordCount);

        // After Rewind the stream must start from the first row again; GoodCount is checked only
        // after this second full pass.
        stream.Rewind();
        EXPECT_EQ(StreamedCells(stream), first);
        EXPECT_EQ(stream.GoodCount(), loaded.GoodCount);
    }
}

TEST_F(HistoryStream, NeverShownAndRefusedFilters) {
    Make(500);
    THistoryFilterBoxes boxes;
    boxes.UserName = contents.UserNames[1];
    boxes.PageIdx = "1";
    const THistoryResult loaded = QueryNeverShown(store, boxes);
    HistoryRowStream stream(store, HistoryRowStream::Query::NeverShown, boxes, 7);
    EXPECT_EQ(StreamedCells(stream), LoadedCells(loaded.Rows));

    THistoryFilterBoxes bad;
    // The constructor throws before any batch is read; no batch size is given here.
    bad.GoodIdx = "1 or 1=1";
    EXPECT_THROW(HistoryRowStream(store, HistoryRowStream::Query::History, bad),
                 HistoryFilterError);
}

} // namespace
} // namespace sorvex
