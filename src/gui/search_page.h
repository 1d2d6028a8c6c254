// tsSearchSetting ("第一步>>采集排名数据"): the search page. Its controls keep the names the
// rest of the program knows them by; the behaviour behind them lives in core.
#pragma once

#include "core/parse/search_options_view.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace sorvex {

class KeywordList;
class KeywordView;
class TKeywordBoxes;
class TResultList;
class TSummaryPanel;
struct TMainContext;

class TSearchPage : public QWidget, public SearchOptionsView {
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

    // Enables the search controls (and disables the stop button) or the other way round.
    void SetRunControls(bool enabled);

    // Ribbon "采集宝贝".
    QTabWidget* bsrbnStep1 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnAddKey = nullptr;
    QPushButton* btnDelKey = nullptr;
    QComboBox* cbbKeyWord = nullptr;
    QComboBox* cbbSearchType = nullptr;
    QButtonGroup* SortButtons = nullptr; // ids 0..5 = SortIndex
    QComboBox* cbbLoc = nullptr;
    // Option panel.
    QCheckBox* chkShowAll = nullptr;
    QComboBox* cbbMaxPage = nullptr;
    QComboBox* cbbWangWang = nullptr;
    QCheckBox* chkSearchAll = nullptr;
    QCheckBox* chkAllWangWang = nullptr;
    QComboBox* cbbSearchCategory = nullptr;
    QPushButton* btnLocalBucketID = nullptr;
    QLabel* lblResultBucket = nullptr;
    QComboBox* cbbResultBucket = nullptr;
    QLabel* lblSortType = nullptr;
    QComboBox* cbbSortType = nullptr;
    // Result panel.
    QLabel* lblTitle = nullptr;
    QTabWidget* pgcResult = nullptr;
    TResultList* lvListTop = nullptr;
    TSummaryPanel* pnlSummary = nullptr;
    QPlainTextEdit* embdwbTemp = nullptr; // page source of the last bucket sync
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
    QWidget* BuildRibbon();
    QWidget* BuildResultPanel();
    QWidget* BuildBottomPanel();

    TMainContext* ctx_ = nullptr;
    std::unique_ptr<TKeywordBoxes> boxes_;
};

} // namespace sorvex
