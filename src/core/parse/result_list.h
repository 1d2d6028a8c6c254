// The result list "排名列表": its columns, the rule that decides which entries it shows,
// and the row values. The window's list (or a plain collector) implements ResultListView.
#pragma once

#include "core/parse/good_info.h"
#include "core/parse/search_options_view.h"
#include "core/run/run_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

struct TListColumn {
    std::string_view Caption;
    int Width;
};

inline constexpr std::size_t kListColumnCount = 13;
inline constexpr std::array<TListColumn, kListColumnCount> kListColumns{{
    {"关键字", 80},
    {"页码", 50},
    {"排名", 50},
    {"商品名称", 200},
    {"价格", 50},
    {"30天销量", 80},
    {"发货地址", 80},
    {"商品编号", 100},
    {"商品链接", 100},
    {"店铺", 100},
    {"剩余时间", 150},
    {"下架时间", 150},
    {"排名变化", 70},
}};

// One row of the list, typed; Texts() gives what the columns show.
struct TListRow {
    std::string KeyWord;
    std::int32_t PageIdx = 0;
    std::int32_t GoodIdx = 0;
    std::string GoodName;
    double Price = 0;
    std::string SaleCount;
    std::string Address;
    std::string GoodId;
    std::string GoodUrl;
    std::string UserName;
    // Not shown: the page size of the page the entry was seen on (its keyword page opens
    // that page), and whether the row is the seller's own among the competitors' rows.
    std::int32_t PageSize = 0;
    bool OwnAmongPeers = false;
    // Own rows only: the rank in the previous complete run of the same IM name, keyword
    // and search type, and the change column's text ("↑3", "↓12", "新" or empty).
    std::optional<std::int32_t> PrevGoodIdx;
    std::string RankChange;

    // Column texts in column order; "剩余时间" and "下架时间" stay empty.
    std::array<std::string, kListColumnCount> Texts() const;

    bool operator==(const TListRow&) const = default;
};

class ResultListView {
public:
    virtual ~ResultListView() = default;
    virtual void AddListRow(const TListRow& row) = 0;
    virtual void ClearList() = 0;
};

// Shown when the entry is own under the recorder's rule, or ShowAll ("-SHOWALL") is set,
// or "搜索时显示同行" is ticked.
bool IsListed(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options);

TListRow MakeListRow(const TGoodInfo& info);

// Appends the entry's row when it is shown, with the page size the run has for the page
// and the own-row mark when competitors are listed too; true when it was shown.
bool AddListRow(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options,
                ResultListView& list);

} // namespace sorvex
