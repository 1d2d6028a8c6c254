/*
 * A read-only, single-selection table of result rows. The run appends rows through AddListRow and
 * empties the table through ClearList, and each row keeps its page size as item data on its
 * keyword cell. A context menu is re-shown for the selected row each time it opens; it can open a
 * goods page, open the keyword's search page, copy the goods address or show a rank chart, and a
 * double-click does the first of these. Opening pages and charts goes through function members the
 * owner sets, and the actions that use them return quietly while those members are unset.
 */
#include "gui/search/result_list_widget.h"

#include "core/support/text.h"
#include "gui/widgets/shell_open.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>

namespace sorvex {

namespace {
// Where a row keeps the page size of its page (on its first cell).
constexpr int kPageSizeRole = Qt::UserRole + 1;
} // namespace

// The light background of the seller's own rows; AddListRow sets it together with bold type.
const QColor TResultList::kOwnRowBackground(255, 244, 214);

TResultList::TResultList(QWidget* parent) : QTableWidget(parent) {
    setObjectName(QStringLiteral("lvListTop"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The menu is a child of the table, so Qt deletes it with the table. MenuItem5 and
    // MenuItemTrend start hidden until the popup handler decides.
    bsSkinPopupMenuList = new QMenu(this);
    bsSkinPopupMenuList->setObjectName(QStringLiteral("bsSkinPopupMenuList"));
    MenuItem5 = bsSkinPopupMenuList->addAction(QStringLiteral("查看商品详情"));
    MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
    MenuItem5->setVisible(false);
    MenuItem12 = bsSkinPopupMenuList->addAction(QStringLiteral("查看关键字搜索页"));
    MenuItem12->setObjectName(QStringLiteral("MenuItem12"));
    MenuItem4 = bsSkinPopupMenuList->addAction(QStringLiteral("复制链接"));
    MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
    connect(MenuItem5, &QAction::triggered, this, &TResultList::MenuItem5Click);
    connect(MenuItem12, &QAction::triggered, this, &TResultList::MenuItem12Click);
    connect(MenuItem4, &QAction::triggered, this, &TResultList::MenuItem4Click);
    MenuItemTrend = bsSkinPopupMenuList->addAction(QStringLiteral("查看排名曲线"));
    MenuItemTrend->setObjectName(QStringLiteral("MenuItemTrend"));
    MenuItemTrend->setVisible(false);
    connect(MenuItemTrend, &QAction::triggered, this, &TResultList::MenuItemTrendClick);
    // aboutToShow runs before each popup, so the items' visibility and MenuItem5's caption follow
    // the row selected at that moment.
    connect(bsSkinPopupMenuList, &QMenu::aboutToShow, this, &TResultList::bsSkinPopupMenuListPopup);

    // With the custom policy the request signal gives a viewport position, which is mapped to
    // screen coordinates for the popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        bsSkinPopupMenuList->popup(viewport()->mapToGlobal(pos));
    });
    // A double-click opens the goods page of the selected row, as MenuItem5 does, and does nothing
    // on a row without an address.
    connect(this, &QTableWidget::cellDoubleClicked, this, [this] { MenuItem5Click(); });
}

void TResultList::BuildColumns() {
    // Captions and widths come from kListColumns indexed by column number, so that table needs at
    // least ColumnCount entries in Column order.
    setColumnCount(ColumnCount);
    QStringList captions;
    for (const TListColumn& c : kListColumns) {
        captions << QString::fromUtf8(c.Caption.data(), static_cast<qsizetype>(c.Caption.size()));
    }
    setHorizontalHeaderLabels(captions);
    for (int i = 0; i < ColumnCount; ++i) {
        setColumnWidth(i, kListColumns[static_cast<std::size_t>(i)].Width);
    }
    // 排名变化 stands beside 排名, where it is seen without scrolling (the columns keep
    // their order everywhere else).
    constexpr int kRankColumn = 2;
    // Logical column 12 (ColumnCount 13 minus 1) is moved to visual position 3, after position 2.
    // The check means a second call finds visualIndex 3, not 12, and moves nothing.
    const int change = ColumnCount - 1;
    if (horizontalHeader()->visualIndex(change) == change)
        horizontalHeader()->moveSection(change, kRankColumn + 1);
}

void TResultList::AddListRow(const TListRow& values) {
    // Texts() must give at least ColumnCount strings, one per column in Column order.
    const auto texts = values.Texts();
    const int row = rowCount();
    insertRow(row);
    for (int col = 0; col < ColumnCount; ++col) {
        auto* cell =
            new QTableWidgetItem(QString::fromStdString(texts[static_cast<std::size_t>(col)]));
        if (values.OwnAmongPeers) {
            // Bold on a light background: the seller finds their rows among the others.
            QFont font = cell->font();
            font.setBold(true);
            cell->setFont(font);
            cell->setBackground(kOwnRowBackground);
        }
        setItem(row, col, cell);
    }
    // The page size rides on the keyword cell under kPageSizeRole, so the keyword-page action can
    // rebuild the address with the size the row was seen at.
    item(row, ColKeyWord)->setData(kPageSizeRole, values.PageSize);
}

int TResultList::RowPageSize(int row) const {
    const QTableWidgetItem* cell = item(row, ColKeyWord);
    // A missing cell gives 0, and so does a cell without the role, because an invalid QVariant
    // converts to 0.
    return cell == nullptr ? 0 : cell->data(kPageSizeRole).toInt();
}

void TResultList::ClearList() {
    clearSelection();
    // setRowCount(0) deletes every row's items; the columns, their widths and their moved order
    // stay.
    setRowCount(0);
}

int TResultList::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With row selection and single selection there is at most one selected row, so the first
    // entry is the whole answer.
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TResultList::Cell(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell == nullptr ? QString() : cell->text();
}

void TResultList::bsSkinPopupMenuListPopup() {
    MenuItem5->setVisible(false);
    MenuItem12->setVisible(false);
    MenuItemTrend->setVisible(false);
    const int row = SelectedRow();
    // All three items stay hidden when no row is selected or the row has no goods address; the
    // trend item also needs a goods id.
    if (row < 0 || Cell(row, ColGoodUrl).isEmpty()) return;
    MenuItem5->setText(QStringLiteral("查看商品\"") + Cell(row, ColGoodName) +
                       QStringLiteral("\"详情"));
    MenuItem5->setVisible(true);
    MenuItem12->setVisible(true);
    MenuItemTrend->setVisible(!Cell(row, ColGoodId).isEmpty());
}

void TResultList::MenuItem5Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    const QString url = Cell(row, ColGoodUrl);
    if (url.isEmpty() || !GoodsUrlToOpen) return;
    // A page's address goes to the desktop's opener only as a web address.
    const std::string address = GoodsUrlToOpen(url.toStdString());
    if (!address.empty()) ShellOpen(address);
}

void TResultList::MenuItem12Click() {
    const int row = SelectedRow();
    if (row < 0 || !KeywordPageUrl) return;
    const QString keyword = Cell(row, ColKeyWord);
    const QString page = Cell(row, ColPageIdx);
    // Without a keyword or a page number in the row there is no page to open.
    if (keyword.isEmpty() || page.isEmpty()) return;
    ShellOpen(
        KeywordPageUrl(keyword.toStdString(), ToIntDef(page.toStdString(), 0), RowPageSize(row)));
}

void TResultList::MenuItem4Click() {
    const int row = SelectedRow();
    if (row < 0) return;
    const QString url = Cell(row, ColGoodUrl);
    // The address is copied as the cell shows it, without going through GoodsUrlToOpen.
    if (!url.isEmpty()) QApplication::clipboard()->setText(url);
}

void TResultList::MenuItemTrendClick() {
    const int row = SelectedRow();
    if (row < 0 || !ShowTrend) return;
    const QString goodId = Cell(row, ColGoodId);
    if (goodId.isEmpty()) return;
    // The chart is keyed by the row's user name, keyword and goods id, each read from its cell.
    ShowTrend(Cell(row, ColUserName).toStdString(), Cell(row, ColKeyWord).toStdString(),
              goodId.toStdString());
}

} // namespace sorvex
