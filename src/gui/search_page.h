// tsSearchSetting ("第一步>>采集排名数据"): the search page. Its controls keep the names the
// rest of the program knows them by; the behaviour behind them lives in core.
#pragma once

#include <QWidget>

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

class TResultList;
class TSummaryPanel;

class TSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit TSearchPage(QWidget* parent = nullptr);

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
    QLabel* lblLastSearchTime = nullptr;
    QCheckBox* bsknchckrdbxAutoStartSystem = nullptr;

private:
    QWidget* BuildRibbon();
    QWidget* BuildResultPanel();
    QWidget* BuildBottomPanel();
};

} // namespace sorvex
