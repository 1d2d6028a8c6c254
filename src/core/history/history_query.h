// The history page's queries over the ranking store: the filtered sightings with their
// counts, the goods never shown, the drop-down lists and the deletion of sightings.
#pragma once

#include "core/history/history_filter.h"
#include "core/history/result_table.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class RankStore;
class SqliteDb;
struct TRunState;

// Status-line messages, posted as errors.
inline constexpr std::string_view kNoHistoryMessage =
    "未查询到记录，请先在“第一步>>采集排名数据”页搜索，或修改过滤条件，如时间段、旺旺名、关键字等。";
inline constexpr std::string_view kTooManyHistoryMessage =
    "查询到的记录超过10万条，表格和导出会变慢：可缩短日期范围，或选定旺旺名、关键字后再查询；"
    "用不到的旧记录可以删除。";
// Above this many rows the second message is posted; every row is loaded all the same.
// The grid shows a year of hourly runs (about a million rows) without delay; from here on
// sorting and exporting take noticeable time.
inline constexpr std::int64_t kManyHistoryRows = 100000;
// The never-shown query found nothing: why, and where its goods come from.
inline constexpr std::string_view kNoNeverShownMessage =
    "没有可列出的宝贝：这里对照“店铺宝贝”表，列出所选时间内从未出现在搜索结果中的本店宝贝。"
    "这张表由早期版本下载店铺宝贝时写入，本版本只读取它；表中没有这个旺旺名的宝贝时，列表为空。";

// The store's analysis connection, on which the history page's queries run; DbError
// when the store never opened.
SqliteDb& AnalysisDb(RankStore& store);

// The status message for a history query of this many rows: kNoHistoryMessage for none,
// kTooManyHistoryMessage above kManyHistoryRows, else empty.
std::string_view HistoryStatus(std::int64_t recordCount);

// Refusal of a deletion while a search run is going.
inline constexpr std::string_view kDeleteDuringRunMessage = "正在搜索，请停止搜索后再删除记录！";

struct THistoryResult {
    ResultTable Rows;
    std::int64_t RecordCount = 0; // 记录数
    std::int64_t GoodCount = 0;   // 宝贝总数; always 0 for the never-shown query
    std::string Status;           // a message to post as an error, or empty
};

// The history query: rows newest first with the 27 fields of the history layout, the row
// count, the distinct-goods count and the status message. Throws DbError for database
// failures (a refused filter value never gets this far: see THistoryFilter).
THistoryResult QueryHistory(RankStore& store, const THistoryFilter& filter);

// The goods of the IM name's shop with no sighting on a page at or before the page box
// within the date range; the seven fields of the never-shown layout.
THistoryResult QueryNeverShown(RankStore& store, const THistoryFilterBoxes& boxes);

// The same two queries on any connection to the file (a loading thread's own, say). The
// history query's band connections stop soon after the stop flag turns true.
THistoryResult QueryHistory(SqliteDb& db, const THistoryFilter& filter,
                            const std::atomic<bool>* stop = nullptr);
THistoryResult QueryNeverShown(SqliteDb& db, const THistoryFilterBoxes& boxes);

// True when the goods count (宝贝总数) may be taken from the rows read, as DistinctValues
// counts the GoodId column: the column compares as bytes (BINARY) and no GoodId of the
// file is a blob. The check reads at most one entry of GoodId's index.
bool GoodsCountableFromRows(SqliteDb& db);
// The column of the history layout holding the goods id.
size_t HistoryGoodIdColumn();

// Rows a deletion with this filter would remove.
std::int64_t CountHistoryRows(RankStore& store, const THistoryFilter& filter);

// A deletion that cannot start (a search run is going).
class HistoryDeleteRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deletes the sightings the filter selects and compacts the file: the recording
// connection is closed, the deletion runs through the analysis connection, and the
// recording connection is opened again (running pending schema statements) also when the
// deletion failed, whose error is then rethrown. A few rows are deleted in place and
// "VACUUM;" runs; from a quarter of the rows on, the rows left and the rest of the file
// are copied into a temporary database that is written over the file in one transaction
// (history_delete.cpp). Either way the file ends with the same rows, schema and header
// settings, and a failure or a crash (a full disk included) leaves every row. Returns the
// rows deleted. A vacuum that fails after the in-place delete has committed does not undo
// it: the rows stay deleted, the file uncompacted, and notCompacted (when given) receives
// the vacuum's error.
std::int64_t DeleteHistory(RankStore& store, const TRunState& run,
                           const THistoryFilter& filter, std::string* notCompacted = nullptr);

// The drop-down lists, at most 30 entries each, decoded, in the order returned.
std::vector<std::string> QueryUserNameList(RankStore& store);
// Keywords (of the IM name unless it is empty or "全部").
std::vector<std::string> QueryKeywordList(RankStore& store, std::string_view userName);
// Goods ids seen (for the IM name unless it is empty or "全部").
std::vector<std::string> QueryGoodsList(RankStore& store, std::string_view userName);

// The IM-name box's items after its list opened: "全部" and the names, or the items as
// they were when there are none.
std::vector<std::string> UserNameItems(const std::vector<std::string>& items,
                                       const std::vector<std::string>& names);
// The items with every non-empty entry that is not yet among them appended.
std::vector<std::string> AppendNewItems(std::vector<std::string> items,
                                        const std::vector<std::string>& entries);

} // namespace sorvex
