// tsHelp ("使用帮助"): the update button above the help page. The help page is the maker's
// help address when one is configured, else the help bundled with the program.
#pragma once

#include <QWidget>

#include <string>

class QPushButton;

namespace sorvex {

class TWebView;

class THelpPage : public QWidget {
    Q_OBJECT
public:
    explicit THelpPage(QWidget* parent = nullptr);
    QPushButton* btnCheckUpdate = nullptr;
    TWebView* embdwbHelp = nullptr;

    // tsHelpShow: shows the help page afresh (every time the tab is shown).
    void tsHelpShow(const std::string& helpUrl);
    void ShowBundledHelp();
};

} // namespace sorvex
