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
    // Returns the rows shown before, for the caller to free where it suits (a table of
    // millions of rows takes a noticeable part of a second to free).
    ResultTable SetRows(ResultTable rows);
    const ResultTable& Rows() const { return rows_; }

    // The title click: reverses the dataset's direction and sorts by the column.
    void dbgrdCountTitleClick(int column);
    // The title as shown (with its mark) and whether it is bold.
    QString Title(int column) const;
    bool TitleBold(int column) const;

    // A field of a shown row as the grid shows it ("" when the layout has no such field).
    // Every column is bound to its field by name, whatever the order of the rows' columns.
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
    static constexpr size_t kNoSource = static_cast<size_t>(-1);
    // Finds each layout column's field among the rows' columns, by name.
    void BindColumns();
    // What a layout column shows for a table row ("" when the rows lack its field).
    QString CellText(size_t tableRow, int column) const;

    std::vector<TColumn> columns_;
    std::vector<size_t> source_; // per layout column: the rows' column, or kNoSource
    bool neverShown_ = false;
    ResultTable rows_;
    std::vector<std::uint32_t> order_; // empty: table order
    bool descending_ = false;          // the dataset's sort direction
    int markedColumn_ = -1;
};

} // namespace sorvex
