/*
 * Builds the reminder-history page: a vertical layout with 4-pixel margins holding one read-only
 * tree widget that selects whole rows and has four columns (title, content, time, status) with
 * fixed starting widths. The page adds no rows itself; the list is reached through the public
 * lvHintHistory pointer.
 */
#include "gui/hint_list_page.h"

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
    // Hiding the branch indicators makes the tree read as a flat list.
    lvHintHistory->setRootIsDecorated(false);
    lvHintHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHintHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHintHistory->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("内容"),
                                    QStringLiteral("时间"), QStringLiteral("状态")});
    // Pixel widths, one per header label in the same order; the loop bound of 4 must match both.
    const int widths[] = {150, 400, 100, 100};
    for (int i = 0; i < 4; ++i)
        lvHintHistory->setColumnWidth(i, widths[i]);
    layout->addWidget(lvHintHistory);
}

} // namespace sorvex
