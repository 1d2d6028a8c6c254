/*
 * Builds a titled group box of caption and value pairs laid out from the Rows table, and keeps
 * each value label in values_ under its field name. SetValue finds a label by that name and writes
 * its text. A non-empty goods id turns the label into a link and is stored as its tooltip. A click
 * on a linked value reads that tooltip back and opens the page GoodsPageUrl makes of it. A "?"
 * mark shows the shared hint in an info box.
 */
#include "gui/summary_panel.h"

#include "gui/click_label.h"
#include "gui/message_box.h"
#include "gui/shell_open.h"

#include <QGridLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace sorvex {
namespace {

// One caption and value pair: field is both the key in values_ and, after "lbl", the value label's
// objectName; the fields in Rows are unique, so each label stays reachable.
struct Cell {
    const char* caption;
    const char* field;
    const char* help; // objectName of the "?" mark beside it, or nullptr
};

// The panel's four rows, left to right.
const std::vector<std::vector<Cell>> Rows = {
    {{"关键字：", "KeyWord", nullptr},
     {"宝贝总数：", "OwnCount", nullptr},
     {"搜索总数：", "AllCount", nullptr},
     {"总数占比：", "CountPercent", nullptr},
     {"搜索最低价：", "LowPrice", "btn1"},
     {"销量：", "LowPriceSale", nullptr}},
    {{"最低排名：", "LowTop", "btn2"},
     {"本店总销量：", "OwnSale", nullptr},
     {"搜索总销量：", "AllSale", nullptr},
     {"销量占比：", "SalePercent", nullptr},
     {"搜索最高价：", "HighPrice", "btn3"},
     {"销量：", "HighPriceSale", nullptr}},
    {{"最高排名：", "HighTop", "btn6"},
     {"本店销量冠军：", "OwnTopSale", nullptr},
     {"销量冠军销量：", "AllTopSale", nullptr},
     {"总数占比：", "TopSalePercent", nullptr},
     {"销量冠军价格：", "TopSalePrice", "btn7"}},
    {{"当前结果集：", "BucketID", nullptr}, {"当前结果集单元：", "BucketCell", nullptr}},
};

// Tooltip of every "?" mark, which is also the text its click shows.
constexpr const char* HelpHint = "点击数字可查看宝贝详情";

} // namespace

TSummaryPanel::TSummaryPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("最近一次采集统计,这里的统计很有用哦!"), parent) {
    setObjectName(QStringLiteral("gbSummary"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 14, 12, 12);
    outer->setSpacing(12);
    auto* note = new QLabel(
        QStringLiteral("注意：本结果只统计当前所有搜索页的值，历史统计数据请到“统计分析”页面查看！"), this);
    note->setObjectName(QStringLiteral("lblSummaryNote"));
    note->setStyleSheet(QStringLiteral("color: #c0392b;"));
    outer->addWidget(note);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(14);
    // Each cell takes two grid columns, caption at col and value box at col+1: row 0's six cells
    // fill columns 0 to 11, its third caption landing in column 4 and its value in column 5.
    for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
        int col = 0;
        for (const Cell& cell : Rows[static_cast<std::size_t>(r)]) {
            auto* caption = new QLabel(QString::fromUtf8(cell.caption), this);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(caption, r, col);
            auto* value = new TClickLabel(QStringLiteral("0"), this);
            value->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(cell.field));
            value->setMinimumWidth(56);
            value->setStyleSheet(QStringLiteral("font-weight: bold;"));
            connect(value, &TClickLabel::clicked, this, [this, value] { ValueClick(value); });
            values_[cell.field] = value;
            auto* box = new QHBoxLayout();
            box->setSpacing(2);
            box->addWidget(value);
            if (cell.help != nullptr) {
                auto* mark = new TClickLabel(QStringLiteral("?"), this);
                mark->setObjectName(QString::fromUtf8(cell.help));
                mark->setToolTip(QString::fromUtf8(HelpHint));
                mark->setCursor(Qt::PointingHandCursor);
                mark->setStyleSheet(QStringLiteral(
                    "color: #ffffff; background: #2f7cd0; border-radius: 7px;"
                    "padding: 0 4px; font-weight: bold;"));
                connect(mark, &TClickLabel::clicked, this,
                        [this, mark] { btnHelpWangWangClick(mark); });
                box->addWidget(mark);
            }
            // Keeps the value and its mark packed at the left of their column.
            box->addStretch(1);
            grid->addLayout(box, r, col + 1);
            col += 2;
        }
    }
    // Only the value columns (1, 3, …, 11, six cells at most per row) stretch; caption columns
    // keep their natural width.
    for (int c = 1; c < 12; c += 2) grid->setColumnStretch(c, 1);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void TSummaryPanel::SetValue(const std::string& field, const std::string& text,
                             const std::string& goodsId) {
    TClickLabel* label = ValueLabel(field);
    // An unknown field name changes nothing.
    if (label == nullptr) return;
    label->setText(QString::fromStdString(text));
    // The goods id is kept as the tooltip, where ValueClick reads it back; an empty id gives plain
    // bold text with an arrow cursor.
    const bool link = !goodsId.empty();
    label->setToolTip(QString::fromStdString(goodsId));
    label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    label->setProperty("link", link);
    label->setStyleSheet(link ? QStringLiteral("font-weight: bold; color: #1d5fa8;"
                                               "text-decoration: underline;")
                              : QStringLiteral("font-weight: bold;"));
}

TClickLabel* TSummaryPanel::ValueLabel(const std::string& field) const {
    const auto it = values_.find(field);
    return it == values_.end() ? nullptr : it->second;
}

void TSummaryPanel::ValueClick(TClickLabel* label) {
    const std::string id = label->toolTip().toStdString();
    // Nothing opens for a value without a goods id, nor while GoodsPageUrl is unset.
    if (id.empty() || !GoodsPageUrl) return;
    ShellOpen(GoodsPageUrl(id));
}

void TSummaryPanel::btnHelpWangWangClick(TClickLabel* mark) {
    // The hint's title part is empty for every mark, so the caption ends in ":".
    ShowInfoBox(this, ProductCaption() + QStringLiteral(":"), mark->toolTip());
}

} // namespace sorvex
