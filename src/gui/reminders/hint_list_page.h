// tsHintList ("历史提醒"): the list of reminders shown, kept across restarts by the store.
#pragma once

#include <QWidget>

#include <string_view>
#include <vector>

class QTreeWidget;

namespace sorvex {

class THintListPage : public QWidget {
    Q_OBJECT
public:
    explicit THintListPage(QWidget* parent = nullptr);
    QTreeWidget* lvHintHistory = nullptr;

    // Appends one row: title, text, the time now and "已读".
    void AddHintHistory(std::string_view title, std::string_view text);
    // Appends one row of a reminder shown at when.
    void AddHintHistoryAt(std::string_view title, std::string_view text, double when);
    // A double-click: the row's whole message in a box (the list cuts long ones).
    void ShowWholeMessage(int row);
};

} // namespace sorvex
