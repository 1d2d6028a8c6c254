// dbgrdCount: the read-only history grid. Rows alternate white and light grey by record
// number, a selected cell shows the tooltip colour, a title click sorts the loaded rows.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class QHeaderView;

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

    // Rows shown once from which a far smaller load gets a new row header.
    static constexpr int kShedHeaderRows = 100000;

private:
    // The row header as the grid sets it up.
    QHeaderView* MakeRowHeader();
    // After a model reset: the layout's widths, and a new row header when far fewer rows
    // replaced many (Qt keeps a header's entry list at its largest: 8 MB after a million
    // rows).
    void RowsReplaced();

    THistoryGridModel* model_ = nullptr;
    int headerPeakRows_ = 0; // the most rows the row header had entries for
};

} // namespace sorvex
