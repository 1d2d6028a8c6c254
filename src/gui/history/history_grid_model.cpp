/*
 * Holds the rows of one query in a ResultTable and shows them through a fixed column layout.
 * SetLayout picks one of two layouts and empties the rows, while SetRows swaps in a new table.
 * Both rebind each layout column to the table column of the same name, ignoring case, and drop any
 * sort. A title click sorts by building a permutation (order_) over the table instead of moving
 * rows, and every read maps a shown row to a table row through TableRow. The marked column and the
 * direction drive the title mark and the bold font.
 */
#include "gui/history/history_grid_model.h"

#include "core/history/history_filter.h"
#include "core/history/result_format.h"
#include "gui/widgets/qt_text.h"

#include <QFont>

#include <utility>

namespace sorvex {
const QString THistoryGridModel::kAscendingMark = QStringLiteral("▲");
const QString THistoryGridModel::kDescendingMark = QStringLiteral("▼");

THistoryGridModel::THistoryGridModel(QObject* parent) : QAbstractTableModel(parent) {
    SetLayout(false);
}

void THistoryGridModel::SetLayout(bool neverShown) {
    // Pixel widths by layout position: entry i of titles, fields and widths describe the same
    // column. The title lists must therefore have no more entries than these arrays (27 and 7).
    static const int kHistoryWidths[] = {80, 50, 50, 200, 120, 50, 50, 100, 80, 100, 100, 150, 150,
                                         100, 100, 50, 80, 80, 80, 80, 80, 80, 80, 100, 80, 100, 80};
    static const int kNeverShownWidths[] = {200, 100, 60, 80, 80, 100, 120};
    beginResetModel();
    neverShown_ = neverShown;
    const auto& titles = neverShown ? NeverShownTitles() : HistoryTitles();
    const auto& fields = neverShown ? NeverShownFields() : HistoryFields();
    columns_.clear();
    for (size_t i = 0; i < titles.size(); ++i) {
        columns_.push_back({Q(titles[i]), Q(fields[i]),
                            neverShown ? kNeverShownWidths[i] : kHistoryWidths[i]});
    }
    // An empty table whose columns are the layout's fields, so every column binds.
    rows_ = ResultTable(fields);
    BindColumns();
    order_.clear();
    descending_ = false;
    markedColumn_ = -1;
    endResetModel();
}

void THistoryGridModel::BindColumns() {
    // A column whose field the table lacks stays kNoSource and shows empty text; the first
    // case-insensitive match wins.
    source_.assign(columns_.size(), kNoSource);
    for (size_t c = 0; c < columns_.size(); ++c) {
        for (size_t t = 0; t < rows_.ColumnCount(); ++t) {
            if (columns_[c].Field.compare(Q(rows_.Columns()[t]), Qt::CaseInsensitive) == 0) {
                source_[c] = t;
                break;
            }
        }
    }
}

QString THistoryGridModel::CellText(size_t tableRow, int column) const {
    const size_t source = source_[static_cast<size_t>(column)];
    return source == kNoSource ? QString() : Q(GridCellText(rows_, tableRow, source));
}

ResultTable THistoryGridModel::SetRows(ResultTable rows) {
    beginResetModel();
    // The old table is handed back rather than destroyed here.
    ResultTable before = std::exchange(rows_, std::move(rows));
    BindColumns();
    order_ = {}; // its memory too: a sort of a year's rows held 4 MB
    descending_ = false; // ascending with no sort field
    markedColumn_ = -1;
    endResetModel();
    return before;
}

void THistoryGridModel::dbgrdCountTitleClick(int column) {
    if (column < 0 || column >= columnCount()) return;
    // The direction flips on every click, even on a new column. After SetRows the state is
    // ascending, so the first click sorts descending and the next ascending; SortedRows receives
    // !descending_ as its ascending flag.
    descending_ = !descending_;
    beginResetModel();
    const size_t source = source_[static_cast<size_t>(column)];
    // A column with no source keeps the previous order but still becomes the marked column.
    if (source != kNoSource) order_ = rows_.SortedRows(source, !descending_);
    markedColumn_ = column;
    endResetModel();
    // All titles are reported changed, so the old marked title loses its mark and bold font as
    // well.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString THistoryGridModel::Title(int column) const {
    if (column < 0 || column >= columnCount()) return {};
    const QString& plain = columns_[column].Title;
    if (column != markedColumn_) return plain;
    // For example, a descending sort on "价格" shows "▼价格".
    return (descending_ ? kDescendingMark : kAscendingMark) + plain;
}

bool THistoryGridModel::TitleBold(int column) const { return column == markedColumn_; }

// Looks the column up by field rather than by title, first match wins, and maps the shown row
// through the current sort.
QString THistoryGridModel::FieldText(int row, const QString& field) const {
    if (row < 0 || row >= rowCount()) return {};
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].Field.compare(field, Qt::CaseInsensitive) == 0) {
            return CellText(TableRow(row), static_cast<int>(c));
        }
    }
    return {};
}

int THistoryGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.RowCount());
}

int THistoryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant THistoryGridModel::data(const QModelIndex& index, int role) const {
    // Only display text is provided; every other role is empty, so the delegate's defaults apply.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return CellText(TableRow(index.row()), index.column());
}

QVariant THistoryGridModel::headerData(int section, Qt::Orientation orientation,
                                       int role) const {
    // The vertical header keeps the base class's row numbers.
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return Title(section);
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(TitleBold(section));
        return font;
    }
    return {};
}

} // namespace sorvex
