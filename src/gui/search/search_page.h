// tsSearchSetting ("第一步>>采集排名数据"): the search page. Its ribbon is laid out in
// search_page.ui; its controls keep the names the rest of the program knows them by, and
// the behaviour behind them lives in core.
#pragma once

#include "core/parse/search_options_view.h"
#include "ui_search_page.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace sorvex {

class KeywordList;
class KeywordView;
class TKeywordBoxes;
class TResultList;
class TSummaryPanel;
struct TMainContext;

// The ribbon's controls (bsrbnStep1, btnStart, cbbKeyWord, SortButtons with ids 0..5 =
// SortIndex, ...) come from the form.
class TSearchPage : public QWidget, public SearchOptionsView, public Ui::SearchPage {
    Q_OBJECT
public:
    explicit TSearchPage(QWidget* parent = nullptr);
    ~TSearchPage() override;

    // Connects the controls to the main window's keyword list, run state and settings.
    void Bind(TMainContext& ctx);

    // The three keyword boxes as the keyword list sees them.
    KeywordView& KeywordBoxes();

    // SearchOptionsView
    int SearchTypeIndex() const override;
    int SortTypeIndex() const override;
    std::string CategoryText() const override;
    std::string LocText() const override;
    bool ShowPeers() const override;
    bool AllWangWang() const override;
    std::vector<std::string> AllUserNames() const override;

    // Shows the summary records on the panel.
    void ShowSummary();

    // Result panel.
    QLabel* lblTitle = nullptr;
    QTabWidget* pgcResult = nullptr;
    TResultList* lvListTop = nullptr;
    TSummaryPanel* pnlSummary = nullptr;
    QPlainTextEdit* embdwbTemp = nullptr; // page source of the last bucket sync
    // "搜索计划": each monitored keyword's last complete search and its next automatic one.
    QTableWidget* grdSchedule = nullptr;
    // Bottom panel.
    QSpinBox* bsSkinSpinEdit1 = nullptr;
    QCheckBox* chkAutoSearch = nullptr;
    QPushButton* btnAlertChannels = nullptr; // the alert channels dialog
    QLabel* lblNextSearch = nullptr; // "下次搜索 HH:MM" while the automatic search is on
    QLabel* lblLastSearchTime = nullptr;
    QCheckBox* bsknchckrdbxAutoStartSystem = nullptr;

private:
    // Runs a keyword-list step; a database error becomes the error box.
    void KeywordStep(void (KeywordList::*step)());
    QWidget* BuildResultPanel();
    QWidget* BuildBottomPanel();

    TMainContext* ctx_ = nullptr;
    std::unique_ptr<TKeywordBoxes> boxes_;
};

} // namespace sorvex
