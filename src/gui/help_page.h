// tsHelp ("使用帮助"): the update button above the help page.
#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace sorvex {

class THelpPage : public QWidget {
    Q_OBJECT
public:
    explicit THelpPage(QWidget* parent = nullptr);
    QPushButton* btnCheckUpdate = nullptr;
    QTextBrowser* embdwbHelp = nullptr;
};

} // namespace sorvex
