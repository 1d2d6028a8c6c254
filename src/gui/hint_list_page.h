// tsHintList ("历史提醒"): the list of reminders shown since start-up.
#pragma once

#include <QWidget>

class QTreeWidget;

namespace sorvex {

class THintListPage : public QWidget {
    Q_OBJECT
public:
    explicit THintListPage(QWidget* parent = nullptr);
    QTreeWidget* lvHintHistory = nullptr;
};

} // namespace sorvex
