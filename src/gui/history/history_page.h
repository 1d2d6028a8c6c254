// tsTopList ("第二步>>分析历史排名"): the history page. Its ribbon is laid out in
// history_page.ui; its filter boxes, date buttons, counts and grid keep the names the rest
// of the program knows them by; the queries, the filter and the deletion live in core.
#pragma once

#include "core/history/history_delete_target.h"
#include "core/history/history_filter.h"
#include "core/history/history_query.h"
#include "gui/history/export_run.h"
#include "ui_history_page.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;

namespace sorvex {

class SearchOptionsView;
class TClickLabel;
class THistoryGrid;
class THistoryGridModel;
class TOffThread;
class TTrendChartPage;
class TCompetitorsPage;
struct TMainContext;

// The ribbon's controls (bsrbnHistory, the filter boxes, the date buttons with their "tag",
// the refresh and delete buttons) come from the form.
class THistoryPage : public QWidget, public Ui::HistoryPage {
    Q_OBJECT
public:
    // The notice while a deletion works.
    static const QString kDeletingText;
    // The status line and the loading label while the rows are read, and after a stop.
    static const QString kLoadingText;
    static const QString kLoadStoppedText;
    // The status line when "记录数" is clicked while a search runs.
    static const QString kRecordCountDuringRunText;

    explicit THistoryPage(QWidget* parent = nullptr);
    ~THistoryPage() override;

    // Connects the page to the main window's store, run state, settings and status line,
    // sets the start-up filter (default IM name, the last week) and lays out the grid.
    // searchOptions: the search page, whose search type the keyword pages use.
    void Bind(TMainContext& ctx, const SearchOptionsView& searchOptions);

    // The filter boxes as they are now.
    THistoryFilterBoxes FilterBoxes() const;
    // The boxes read into a checked filter, once per query; a refused value is said in the
    // program's error box and gives nothing.
    std::optional<THistoryFilter> ReadFilter();

    void LayOutHistoryGrid();
    // The queries read on a thread of their own: each call starts a load (stopping the one
    // going) and returns at once; the grid and the counts change when the rows arrive.
    void QueryHistory();
    void QueryNeverShown();
    void RefreshHistory();
    // True while a load is going (the grid's, or the rank chart's).
    bool Loading() const;
    // The seller's stop (the refresh buttons while loading, Esc): the grid stays as it
    // was and the status line says so. False when no load was going.
    bool StopLoading();
    // The refresh command: every sender runs the query of the grid's mode (RefreshHistory).
    void btnCountReflashClick(QObject* sender);
    void btnTodayClick(int tag);
    void btnDeleteClick();
    // Writes the grid's rows, in its order and columns, as UTF-8 CSV with a BOM (".csv"
    // added when missing), off the window's thread behind a progress notice. False when it
    // could not be written or the seller cancelled it.
    bool ExportCsv(const QString& path);
    void btnExportClick();

    // The grid menu.
    void bsSkinPopupMenuGridPopup();
    void N9Click();  // 只显示当前商品
    void N10Click(); // 显示全部商品
    void N8Click();  // 搜索关键字
    void N7Click();  // 查看宝贝详情
    void dbgrdCountDblClick();
    void N11Click(); // 查看排名曲线
    // Opens "曲线图显示" on the trend of a keyword for an IM name, or for one goods.
    void ShowTrendOf(const std::string& userName, const std::string& keyWord,
                     const std::string& goodId, int searchType);

    // The search page's IM name changed: the IM-name box takes it until the seller has
    // typed or chosen a name in it.
    void FollowSearchUserName(const QString& name);

    // Asks where to export; a file dialog unless replaced (tests).
    std::function<QString()> AskExportPath;

    // Grid and counts.
    QTabWidget* pgcCount = nullptr;
    THistoryGrid* dbgrdCount = nullptr;
    THistoryGridModel* GridModel = nullptr;
    QLabel* lblGoodCount = nullptr;           // 宝贝总数
    TClickLabel* bsknlblRecordCount = nullptr; // 记录数
    QLabel* lblLoading = nullptr;              // shown while a load is going
    // Grid menu.
    QMenu* bsSkinPopupMenuGrid = nullptr;
    QAction* N9 = nullptr;
    QAction* N10 = nullptr;
    QAction* N8 = nullptr;
    QAction* N7 = nullptr;
    QAction* N11 = nullptr; // 查看排名曲线
    // "曲线图显示"
    TTrendChartPage* tsChart = nullptr;
    // "同行分析"
    TCompetitorsPage* tsCompetitors = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGrid();
    void ShowCompetitorsOfBoxes();
    void Connect();
    void bsSkinDateEditStartDateChange();
    void cbbCountNameDropDown();
    void cbbCountNameCloseUp();
    void cbbCountKeyDropDown();
    void cbbGoodNameDropDown();
    void PostStatus(const std::string& text, bool isError);
    int CurrentRow() const;
    void StartLoad(bool neverShown);
    void LoadArrived(bool neverShown, const THistoryFilter& filter, THistoryResult result,
                     std::exception_ptr error);
    void ShowLoading(bool loading);
    // Stops every load and waits until none reads the file (before a deletion).
    void StopLoadingAndWait();
    // The recording connection waits for the file: stop reading it, load again later.
    void GiveWayToRecording();

    TMainContext* ctx_ = nullptr;
    const SearchOptionsView* searchOptions_ = nullptr;
    bool countNameChosen_ = false; // the seller typed or chose in cbbCountName
    TOffThread* loader_ = nullptr;
    std::string deletedText_;     // said again once the rows after a deletion arrived
    bool restartPending_ = false; // a load gave way to a commit and starts again soon
    ExportOutcome lastExport_ = ExportOutcome::Written;
    HistoryDeleteTarget deleteTarget_; // what 删除 removes: the grid's last load
};

} // namespace sorvex
