// lvListTop: the search page's result list (one row per shown goods entry) with its
// double-click and context menu.
#pragma once

#include "core/parse/result_list.h"

#include <QColor>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace sorvex {

class TResultList : public QTableWidget, public ResultListView {
    Q_OBJECT
public:
    // Column positions: the caption (keyword) and the sub-items after it.
    enum Column {
        ColKeyWord = 0,
        ColPageIdx,
        ColGoodIdx,
        ColGoodName,
        ColPrice,
        ColSaleCount,
        ColAddress,
        ColGoodId,
        ColGoodUrl,
        ColUserName,
        ColLeftTime,
        ColDelistTime,
        ColRankChange,
        ColumnCount
    };

    explicit TResultList(QWidget* parent = nullptr);

    // Builds the columns (start-up; a run never rebuilds them).
    void BuildColumns();
    // Appends one row: the keyword caption, then the sub-items.
    void AddListRow(const TListRow& row) override;
    void ClearList() override;

    // The address of a keyword's result page in the browser (from the address builder),
    // for the page size of the page the row was seen on.
    std::function<std::string(const std::string& keyword, int page, int pageSize)> KeywordPageUrl;
    // What a row's goods address may be opened as ("" when it must not be opened).
    std::function<std::string(const std::string& url)> GoodsUrlToOpen;
    // The look of the seller's own rows among the competitors' rows.
    static const QColor kOwnRowBackground;

    QMenu* bsSkinPopupMenuList = nullptr;
    QAction* MenuItem5 = nullptr;     // 查看商品详情
    QAction* MenuItem12 = nullptr;    // 查看关键字搜索页
    QAction* MenuItem4 = nullptr;     // 复制链接
    QAction* MenuItemTrend = nullptr; // 查看排名曲线

    // Opens the rank chart of a goods under a keyword (set by the main window).
    std::function<void(const std::string& userName, const std::string& keyWord,
                       const std::string& goodId)>
        ShowTrend;

    void bsSkinPopupMenuListPopup();
    void MenuItem5Click();
    void MenuItem12Click();
    void MenuItem4Click();
    void MenuItemTrendClick();

private:
    // The selected row, or -1.
    int SelectedRow() const;
    QString Cell(int row, int column) const;
    // The page size kept with a row.
    int RowPageSize(int row) const;
};

} // namespace sorvex
