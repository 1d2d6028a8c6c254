// The rows of the last history or never-shown query as the grid dbgrdCount shows them:
// the column layout, the in-memory sort by a title click with its marks, and the record
// order the row colours follow.
#pragma once

#include "core/history/result_table.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace sorvex {

class THistoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TColumn {
        QString Title; // plain, without a sort mark
        QString Field;
        int Width = 0;
    };
    static const QString kAscendingMark;  // "▲"
    static const QString kDescendingMark; // "▼"

    explicit THistoryGridModel(QObject* parent = nullptr);

    // The 27 history columns or the 7 never-shown columns; the rows go.
    void SetLayout(bool neverShown);
    bool NeverShownLayout() const { return neverShown_; }
    const std::vector<TColumn>& Layout() const { return columns_; }

    // A new query's rows, unsorted: the next title click sorts descending.
    void SetRows(ResultTable rows);
    const ResultTable& Rows() const { return rows_; }

    // The title click: reverses the dataset's direction and sorts by the column.
    void dbgrdCountTitleClick(int column);
    // The title as shown (with its mark) and whether it is bold.
    QString Title(int column) const;
    bool TitleBold(int column) const;

    // A field of a shown row as text ("" when the layout has no such field).
    QString FieldText(int row, const QString& field) const;
    // The table row behind a shown row.
    size_t TableRow(int row) const {
        return order_.empty() ? static_cast<size_t>(row) : order_[static_cast<size_t>(row)];
    }
    const std::vector<std::uint32_t>& Order() const { return order_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<TColumn> columns_;
    bool neverShown_ = false;
    ResultTable rows_;
    std::vector<std::uint32_t> order_; // empty: table order
    bool descending_ = false;          // the dataset's sort direction
    int markedColumn_ = -1;
};

} // namespace sorvex
