// tsHintList ("历史提醒"): the list of reminders shown since start-up.
#pragma once

#include <QWidget>

#include <string_view>

class QTreeWidget;

namespace sorvex {

class THintListPage : public QWidget {
    Q_OBJECT
public:
    explicit THintListPage(QWidget* parent = nullptr);
    QTreeWidget* lvHintHistory = nullptr;

    // Appends one row: title, text, the time now and "已读".
    void AddHintHistory(std::string_view title, std::string_view text);

signals:
    // A row was double-clicked.
    void lvHintHistoryDblClick();
};

} // namespace sorvex
