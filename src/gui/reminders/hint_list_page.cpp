#include "gui/reminders/hint_list_page.h"

#include "core/reminders/hint_history.h"
#include "core/support/date_time.h"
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
    lvHintHistory->setRootIsDecorated(false);
    lvHintHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHintHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHintHistory->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("内容"),
                                    QStringLiteral("时间"), QStringLiteral("状态")});
    const int widths[] = {150, 400, 100, 100};
    for (int i = 0; i < 4; ++i)
        lvHintHistory->setColumnWidth(i, widths[i]);
    // Grid lines between the cells, as in a report list.
    lvHintHistory->setStyleSheet(
        QStringLiteral("QTreeView#lvHintHistory::item { border-right: 1px solid #d8dee6;"
                       " border-bottom: 1px solid #d8dee6; }"));
    connect(lvHintHistory, &QTreeWidget::itemDoubleClicked, this,
            [this] { emit lvHintHistoryDblClick(); });
    layout->addWidget(lvHintHistory);
}

void THintListPage::AddHintHistory(std::string_view title, std::string_view text) {
    const THintHistoryRow row = MakeHintHistoryRow(title, text, DecodeDateTime(NowDateTime()));
    auto* item = new QTreeWidgetItem(
        lvHintHistory, QStringList({Q(row.Title), Q(row.Text), Q(row.Time), Q(row.Status)}));
    item->setToolTip(1, Q(row.Text));
}

} // namespace sorvex
