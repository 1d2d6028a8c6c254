// dbgrdCount: the read-only history grid. Rows alternate white and light grey by record
// number, a selected cell shows the tooltip colour, a title click sorts the loaded rows.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

namespace sorvex {

class THistoryGridModel;

// Paints one cell (dbgrdCountDrawColumnCell).
class THistoryCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static const QColor kOddRow;  // white
    static const QColor kEvenRow; // RGB 234, 234, 234
    // The fill of a cell of this record number (1 for the first row) and state.
    static QColor CellColor(int recordNumber, bool selected);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class THistoryGrid : public QTableView {
    Q_OBJECT
public:
    static const QString kHint; // "双击直接跳转到淘宝查看宝贝详情"

    explicit THistoryGrid(QWidget* parent = nullptr);

    void SetGridModel(THistoryGridModel* model);
    THistoryGridModel* GridModel() const { return model_; }
    // Column widths of the model's layout.
    void ApplyLayoutWidths();
    // Each column as wide as its title and the texts of the first rows (a few hundred are
    // measured), at most kMaxFitWidth: no time or id is cut.
    void FitColumnsToContents();
    static constexpr int kMaxFitWidth = 320;

private:
    THistoryGridModel* model_ = nullptr;
};

} // namespace sorvex
