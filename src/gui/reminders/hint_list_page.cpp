/*
 * Builds the reminder history page, a flat four-column list of title, text, time and state, and
 * appends rows to it. Each row's texts come from MakeHintHistoryRow, given the title, the text and
 * a decoded time. A double-click on a row shows its title and whole text in an information box.
 */
#include "gui/reminders/hint_list_page.h"

#include "core/reminders/hint_history.h"
#include "core/support/date_time.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sorvex {
THintListPage::THintListPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsHintList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    lvHintHistory = new QTreeWidget(this);
    lvHintHistory->setObjectName(QStringLiteral("lvHintHistory"));
    // No root decoration, because the rows form a flat list rather than a tree.
    lvHintHistory->setRootIsDecorated(false);
    lvHintHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHintHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHintHistory->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("内容"),
                                    QStringLiteral("时间"), QStringLiteral("状态")});
    // The time column fits the longest time; the message takes what is left, the state
    // ("已读") is short.
    const int timeWidth =
        lvHintHistory->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31 23:59:59")) + 16;
    const int widths[] = {150, 400, timeWidth, 60};
    // Columns in order: title 150, text 400, time as measured, state 60.
    for (int i = 0; i < 4; ++i)
        lvHintHistory->setColumnWidth(i, widths[i]);
    // The message column, not the last one, takes the spare width, so stretching the last section
    // is turned off.
    lvHintHistory->header()->setStretchLastSection(false);
    lvHintHistory->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvHintHistory->setToolTip(QStringLiteral("双击查看完整的提醒"));
    // Grid lines between the cells, as in a report list; a selected row keeps dark text
    // on a light fill (the grid lines' rule otherwise drops the selection's colours).
    lvHintHistory->setStyleSheet(
        QStringLiteral("QTreeView#lvHintHistory::item { border-right: 1px solid #d8dee6;"
                       " border-bottom: 1px solid #d8dee6; }"
                       "QTreeView#lvHintHistory::item:selected { background: #cfe3f8;"
                       " color: black; }"));
    connect(lvHintHistory, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The item's top-level index is the row that ShowWholeMessage reads back.
        ShowWholeMessage(lvHintHistory->indexOfTopLevelItem(item));
    });
    layout->addWidget(lvHintHistory);
}

void THintListPage::AddHintHistory(std::string_view title, std::string_view text) {
    // Same as AddHintHistoryAt, with the current time from NowDateTime.
    AddHintHistoryAt(title, text, NowDateTime());
}

void THintListPage::ShowWholeMessage(int row) {
    const QTreeWidgetItem* item = lvHintHistory->topLevelItem(row);
    // A row index outside the list gives no item, and nothing is shown.
    if (item == nullptr) return;
    ShowInfoBox(this, item->text(0), item->text(1));
}

void THintListPage::AddHintHistoryAt(std::string_view title, std::string_view text,
                                     double when) {
    // The when value goes through DecodeDateTime before the core formats the row's texts.
    const THintHistoryRow row = MakeHintHistoryRow(title, text, DecodeDateTime(when));
    auto* item = new QTreeWidgetItem(
        lvHintHistory, QStringList({Q(row.Title), Q(row.Text), Q(row.Time), Q(row.Status)}));
    // The tooltip carries the full text, since the column may be too narrow to show it.
    item->setToolTip(1, Q(row.Text));
    lvHintHistory->scrollToItem(item); // the newest in sight
}

} // namespace sorvex
