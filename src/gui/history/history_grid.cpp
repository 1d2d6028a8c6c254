/*
 * Draws the history grid over THistoryGridModel. The delegate paints each cell with a row-parity
 * fill and black text, the view is read-only with single-cell selection, and title clicks go to
 * the model's own sort instead of the view's. SetGridModel attaches the model; after that, each
 * model reset reapplies the layout's widths and may install a fresh row header.
 * FitColumnsToContents is a separate, explicit step that overrides the layout widths until the
 * next reset.
 */
#include "gui/history/history_grid.h"

#include "gui/history/history_grid_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace sorvex {

const QColor THistoryCellDelegate::kOddRow = QColor(255, 255, 255);
const QColor THistoryCellDelegate::kEvenRow = QColor(234, 234, 234);
namespace {
// Caps how many rows are measured for a column's size hint, so fitting stays cheap on millions of
// rows.
constexpr int kFitRows = 300; // rows measured when fitting the columns
}

const QString THistoryGrid::kHint = QStringLiteral("双击直接跳转到淘宝查看宝贝详情");

QColor THistoryCellDelegate::CellColor(int recordNumber, bool selected) {
    if (selected) return QApplication::palette().color(QPalette::ToolTipBase);
    // Record numbers start at 1: the first row is odd and white, the second grey.
    return recordNumber % 2 == 1 ? kOddRow : kEvenRow;
}

void THistoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // row + 1 turns the 0-based view row into the record number. Because it is the shown row, the
    // stripes stay regular after a sort.
    painter->fillRect(option.rect, CellColor(index.row() + 1, selected));
    // The text as the grid draws it, in black on the fill above.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Selection and focus are cleared so the style draws no highlight over the fill; the selected
    // look comes only from CellColor.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    plain.backgroundBrush = Qt::NoBrush;
    plain.palette.setColor(QPalette::Text, Qt::black);
    plain.palette.setColor(QPalette::HighlightedText, Qt::black);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    plain.text = index.data().toString();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

THistoryGrid::THistoryGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("dbgrdCount"));
    setToolTip(kHint);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new THistoryCellDelegate(this));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(false);
    setVerticalHeader(MakeRowHeader());
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setResizeContentsPrecision(kFitRows);
    // Sorting is the model's in-memory sort, driven by title clicks.
    setSortingEnabled(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (model_ != nullptr) model_->dbgrdCountTitleClick(section);
    });
}

QHeaderView* THistoryGrid::MakeRowHeader() {
    auto* header = new QHeaderView(Qt::Vertical, this);
    // As the table view makes its own.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    header->setDefaultSectionSize(20);
    // Rows have a fixed height of 20 pixels that cannot be resized.
    header->setSectionResizeMode(QHeaderView::Fixed);
    return header;
}

void THistoryGrid::SetGridModel(THistoryGridModel* model) {
    model_ = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &THistoryGrid::RowsReplaced);
    ApplyLayoutWidths();
}

// After 200 000 rows the peak is 200 000: a load under 50 000 rows gets a new header and the peak
// restarts from that count, while 60 000 keeps the old header. Peaks below kShedHeaderRows never
// trigger a swap.
void THistoryGrid::RowsReplaced() {
    const int rows = model_->rowCount();
    if (headerPeakRows_ >= kShedHeaderRows && rows < headerPeakRows_ / 4) {
        // The old header (and its entry list) goes with the call.
        setVerticalHeader(MakeRowHeader());
        headerPeakRows_ = rows;
    }
    headerPeakRows_ = std::max(headerPeakRows_, rows);
    // Every reset restores the layout's widths, discarding any fitting or manual resizing.
    ApplyLayoutWidths();
}

void THistoryGrid::ApplyLayoutWidths() {
    if (model_ == nullptr) return;
    const auto& columns = model_->Layout();
    for (size_t c = 0; c < columns.size(); ++c) {
        setColumnWidth(static_cast<int>(c), columns[c].Width);
    }
}

void THistoryGrid::FitColumnsToContents() {
    if (model_ == nullptr || model_->rowCount() == 0) return;
    for (int c = 0; c < model_->columnCount(); ++c) {
        // The wider of the cell and title hints plus 4 pixels of padding, capped at kMaxFitWidth.
        const int wanted =
            std::max(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c)) + 4;
        setColumnWidth(c, std::min(wanted, kMaxFitWidth));
    }
}

} // namespace sorvex
