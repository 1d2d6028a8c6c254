#include "gui/history/history_page.h"

#include "core/history/history_dates.h"
#include "core/history/history_load.h"
#include "core/history/history_query.h"
#include "core/history/result_format.h"
#include "core/parse/search_options_view.h"
#include "core/parse/summary_panel.h"
#include "core/platform/file_lock.h"
#include "core/platform/free_memory.h"
#include "core/search/keyword_list.h"
#include "core/search/search_session.h"
#include "core/search/search_url.h"
#include "core/support/errors.h"
#include "core/support/text.h"
#include "gui/widgets/busy_work.h"
#include "gui/widgets/click_label.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/export_run.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/off_thread.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shell_open.h"
#include "gui/history/trend_chart_page.h"
#include "gui/history/competitors_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <fstream>
#include <optional>
#include <utility>

namespace sorvex {
namespace {

void SetItems(QComboBox* box, const std::vector<std::string>& items) {
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    for (const auto& item : items) box->addItem(Q(item));
    if (box->isEditable()) box->setEditText(text);
    box->blockSignals(false);
}

std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(S(box->itemText(i)));
    return items;
}

TDateTime ToDateTime(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }
QDate ToDate(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    return QDate(p.year, p.month, p.day);
}

} // namespace

const QString THistoryPage::kDeletingText =
    QStringLiteral("正在删除记录并压缩数据库文件，请稍候...");
const QString THistoryPage::kLoadingText = QStringLiteral("正在查询...");
const QString THistoryPage::kLoadStoppedText = QStringLiteral("查询已取消");
const QString THistoryPage::kRecordCountDuringRunText =
    QStringLiteral("正在搜索，请在搜索结束后再点击“记录数”");

THistoryPage::THistoryPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The search types are the filter's rule; the date buttons' tags are the date rule's.
    for (const auto item : kSearchTypeItems)
        cbbCountSearchType->addItem(Q(item));
    cbbCountSearchType->setCurrentIndex(1); // 所有宝贝
    // A goods id (up to twelve digits) shows whole beside the list's arrow.
    cbbGoodName->setMinimumWidth(
        cbbGoodName->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 36);
    const std::pair<QAbstractButton*, int> tags[] = {
        {btnToday, kDateToday},       {btnYesterday, kDateYesterday},
        {btnLastWeek, kDateLastWeek}, {btnLast30Days, kDateLast30Days},
        {btnLastYear, kDateLastYear}, {btnPreviousDay, kDatePreviousDay},
        {btnNextDay, kDateNextDay},   {btnCountReflash0, 0},
        {btnCountReflash2, 2}};
    for (const auto& [button, tag] : tags)
        button->setProperty("tag", tag);
    loader_ = new TOffThread(this);
    BuildGrid();
    Connect();
    AskExportPath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(),
                                            QStringLiteral("CSV (*.csv)"));
    };
}

THistoryPage::~THistoryPage() {
    // The window closing: the load stops at once rather than being waited for.
    StopLoadingAndWait();
    // The boxes destroyed after this still signal (a list closing up): nothing may query
    // or post any more.
    ctx_ = nullptr;
}

void THistoryPage::BuildGrid() {
    QVBoxLayout* layout = pageLayout;
    pgcCount = Named(new QTabWidget(this), "pgcCount");
    GridModel = new THistoryGridModel(this);
    dbgrdCount = new THistoryGrid(pgcCount);
    dbgrdCount->SetGridModel(GridModel);
    pgcCount->addTab(dbgrdCount, QStringLiteral("列表显示"));
    tsChart = new TTrendChartPage(pgcCount);
    pgcCount->addTab(tsChart, QStringLiteral("曲线图显示"));
    // The chart's range buttons are the filter's date buttons.
    tsChart->AskDateButton = [this](int tag) { btnTodayClick(tag); };
    tsCompetitors = new TCompetitorsPage(pgcCount);
    pgcCount->addTab(tsCompetitors, QStringLiteral("同行分析"));
    layout->addWidget(pgcCount, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("宝贝总数"), this));
    lblGoodCount = Named(new QLabel(QStringLiteral("0"), this), "lblGoodCount");
    bottom->addWidget(lblGoodCount);
    bottom->addSpacing(20);
    bottom->addWidget(new QLabel(QStringLiteral("记录数"), this));
    bsknlblRecordCount = Named(new TClickLabel(QStringLiteral("0"), this), "bsknlblRecordCount");
    bottom->addWidget(bsknlblRecordCount);
    bottom->addSpacing(20);
    lblLoading = Named(new QLabel(kLoadingText, this), "lblLoading");
    lblLoading->setVisible(false);
    bottom->addWidget(lblLoading);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    bsSkinPopupMenuGrid = Named(new QMenu(this), "bsSkinPopupMenuGrid");
    N9 = bsSkinPopupMenuGrid->addAction(QStringLiteral("只显示当前商品"));
    N10 = bsSkinPopupMenuGrid->addAction(QStringLiteral("显示全部商品"));
    bsSkinPopupMenuGrid->addSeparator();
    N8 = bsSkinPopupMenuGrid->addAction(QStringLiteral("搜索关键字"));
    N7 = bsSkinPopupMenuGrid->addAction(QStringLiteral("查看宝贝详情"));
    N11 = bsSkinPopupMenuGrid->addAction(QStringLiteral("查看排名曲线"));
}

void THistoryPage::Connect() {
    auto guarded = [this](auto fn) { return [this, fn] { RunGuarded(this, fn); }; };
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             btnToday, btnYesterday, btnLastWeek, btnLast30Days, btnLastYear, btnNextDay,
             btnPreviousDay}) {
        connect(b, &QAbstractButton::clicked, this,
                guarded([this, b] { btnTodayClick(b->property("tag").toInt()); }));
    }
    connect(bsSkinDateEditStart, &QDateEdit::dateChanged, this,
            [this] { bsSkinDateEditStartDateChange(); });
    // While a load goes, the refresh buttons read "取消" and stop it.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             btnRibbonRefresh, btnCountReflash0, btnCountReflash2}) {
        connect(b, &QAbstractButton::clicked, this, guarded([this, b] {
                    if (!StopLoading()) btnCountReflashClick(b);
                }));
    }
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stop, &QShortcut::activated, this, [this] { StopLoading(); });
    connect(cbbCountKey, &TDropDownComboBox::closedUp, this,
            guarded([this] { btnCountReflashClick(cbbCountKey); }));
    connect(cbbCountSearchType, &QComboBox::activated, this,
            guarded([this] { btnCountReflashClick(cbbCountSearchType); }));
    connect(cbbCountCategory, &QComboBox::activated, this,
            guarded([this] { btnCountReflashClick(cbbCountCategory); }));
    connect(cbbGoodName, &TDropDownComboBox::closedUp, this, guarded([this] { RefreshHistory(); }));
    for (TDropDownComboBox* box : {cbbPageId, cbbGoodIdx, cbbBucketID, cbbBucketCell}) {
        connect(box, &TDropDownComboBox::closedUp, this, guarded([this] {
                    if (ctx_ != nullptr && ctx_->Keywords) ctx_->Keywords->PageLimitChosen();
                }));
    }
    connect(cbbCountName, &TDropDownComboBox::droppedDown, this,
            guarded([this] { cbbCountNameDropDown(); }));
    connect(cbbCountName, &TDropDownComboBox::closedUp, this, [this] { cbbCountNameCloseUp(); });
    // Once the seller types or chooses a name here, it no longer follows the search page.
    connect(cbbCountName->lineEdit(), &QLineEdit::textEdited, this,
            [this] { countNameChosen_ = true; });
    connect(cbbCountName, &QComboBox::activated, this, [this] { countNameChosen_ = true; });
    connect(cbbCountKey, &TDropDownComboBox::droppedDown, this,
            guarded([this] { cbbCountKeyDropDown(); }));
    connect(cbbGoodName, &TDropDownComboBox::droppedDown, this,
            guarded([this] { cbbGoodNameDropDown(); }));
    connect(chkNoShow, &QCheckBox::clicked, this, guarded([this] {
                LayOutHistoryGrid();
                btnCountReflashClick(chkNoShow);
            }));
    for (QPushButton* b : {btnRibbonDelete, btnDelete1, btnDelete2}) {
        connect(b, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    }
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(bsknlblRecordCount, &TClickLabel::clicked, this, guarded([this] {
                if (ctx_ == nullptr || !ctx_->Store) return;
                // Reconnecting would pull the recording connection from under the run's
                // open transaction: refused until the run is over.
                if (ctx_->Run.Searching) {
                    PostStatus(S(kRecordCountDuringRunText), true);
                    return;
                }
                // Reconnecting may change the file's schema: no load may hold it meanwhile.
                StopLoadingAndWait();
                ctx_->Store->RequestGoodInfoCount();
            }));
    connect(dbgrdCount, &QTableView::doubleClicked, this, [this] { dbgrdCountDblClick(); });
    connect(dbgrdCount, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        bsSkinPopupMenuGridPopup();
        bsSkinPopupMenuGrid->popup(dbgrdCount->viewport()->mapToGlobal(at));
    });
    connect(N9, &QAction::triggered, this, guarded([this] { N9Click(); }));
    connect(N10, &QAction::triggered, this, guarded([this] { N10Click(); }));
    connect(N8, &QAction::triggered, this, [this] { N8Click(); });
    connect(N7, &QAction::triggered, this, [this] { N7Click(); });
    connect(N11, &QAction::triggered, this, [this] { N11Click(); });
    // The chart tab opened by hand shows the keyword of the filter boxes.
    connect(pgcCount, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgcCount->widget(index) == tsCompetitors) {
            ShowCompetitorsOfBoxes();
            return;
        }
        if (pgcCount->widget(index) != tsChart || !tsChart->Query().KeyWord.empty()) return;
        const THistoryFilterBoxes boxes = FilterBoxes();
        if (boxes.KeyWord.empty() || boxes.KeyWord == kAllText) return;
        tsChart->ShowTrend(boxes.UserName == kAllText ? std::string() : boxes.UserName,
                           boxes.KeyWord, boxes.GoodId == kAllText ? std::string() : boxes.GoodId,
                           std::max(0, boxes.SearchTypeIndex - 1));
    });
}

void THistoryPage::ShowCompetitorsOfBoxes() {
    // The competitors of the keyword (and IM name) in the filter boxes.
    const THistoryFilterBoxes boxes = FilterBoxes();
    if (boxes.KeyWord.empty() || boxes.KeyWord == kAllText) {
        tsCompetitors->Reload();
        return;
    }
    tsCompetitors->ShowKeyword(boxes.UserName == kAllText ? std::string() : boxes.UserName,
                               boxes.KeyWord, std::max(0, boxes.SearchTypeIndex - 1));
}

void THistoryPage::Bind(TMainContext& ctx, const SearchOptionsView& searchOptions) {
    ctx_ = &ctx;
    tsChart->Bind(ctx);
    tsCompetitors->Bind(ctx);
    searchOptions_ = &searchOptions;
    // The default IM name: the one the search page starts with.
    const std::string name = Trim(ctx.Run.RunUserName).empty() ? KeywordList::kDefaultUserName
                                                              : Trim(ctx.Run.RunUserName);
    SetItems(cbbCountName, {std::string(kAllText), name});
    cbbCountName->setCurrentIndex(1);
    const QDate today = QDate::currentDate();
    bsSkinDateEditEnd->setDate(today.addDays(1));
    bsSkinDateEditStart->setDate(today.addDays(-7));
    LayOutHistoryGrid();
    // A commit of the search run waits for every reader of the file: rather than the
    // window waiting for the load (or the commit failing after its timeout), the load
    // gives way and starts again once the commit is through.
    if (ctx.Store) {
        ctx.Store->OnRecordingWait([page = QPointer<THistoryPage>(this)] {
            // Loads run only while the window's thread is free; a deletion's own thread
            // (which connects the recording connection again) runs while none does.
            if (QThread::currentThread() != qApp->thread()) return;
            if (page) page->GiveWayToRecording();
        });
    }
    // The wheel rule holds for the whole program, so it watches every event.
    qApp->installEventFilter(this);
}

THistoryFilterBoxes THistoryPage::FilterBoxes() const {
    THistoryFilterBoxes boxes;
    boxes.UserName = S(cbbCountName->currentText());
    boxes.KeyWord = S(cbbCountKey->currentText());
    boxes.GoodId = S(cbbGoodName->currentText());
    boxes.SearchTypeIndex = cbbCountSearchType->currentIndex();
    boxes.PageIdx = S(cbbPageId->currentText());
    boxes.GoodIdx = S(cbbGoodIdx->currentText());
    boxes.BucketId = S(cbbBucketID->currentText());
    boxes.BucketCell = S(cbbBucketCell->currentText());
    boxes.Category = S(cbbCountCategory->currentText());
    boxes.StartDate = ToDateTime(bsSkinDateEditStart->date());
    boxes.EndDate = ToDateTime(bsSkinDateEditEnd->date());
    return boxes;
}

std::optional<THistoryFilter> THistoryPage::ReadFilter() {
    try {
        return THistoryFilter(FilterBoxes());
    } catch (const HistoryFilterError& e) {
        ShowErrorBox(this, Q(e.what()));
        return std::nullopt;
    }
}

void THistoryPage::LayOutHistoryGrid() {
    // Rows read for the other layout must not land in this one.
    StopLoading();
    const bool neverShown = chkNoShow->isChecked();
    GridModel->SetLayout(neverShown);
    deleteTarget_.Forget();
    bsknlblRecordCount->setText(QStringLiteral("0"));
    dbgrdCount->ApplyLayoutWidths();
    cbbCountKey->setEnabled(!neverShown);
}

void THistoryPage::PostStatus(const std::string& text, bool isError) {
    if (ctx_ != nullptr && ctx_->PostStatus) ctx_->PostStatus(text, isError);
}

void THistoryPage::QueryHistory() {
    if (ctx_ == nullptr || !ctx_->Store) return;
    StartLoad(false);
}

void THistoryPage::QueryNeverShown() {
    if (ctx_ == nullptr || !ctx_->Store) return;
    if (!chkNoShow->isChecked()) {
        lblGoodCount->setText(QStringLiteral("0"));
        return;
    }
    StartLoad(true);
}

void THistoryPage::StartLoad(bool neverShown) {
    deletedText_.clear();
    restartPending_ = false;
    // A store that failed to open refuses the query here, as every other use of it does.
    if (!ctx_->Store->Analysis().IsOpen()) throw DbError("the ranking database is not open");
    const std::string path = ctx_->Store->FilePath();
    // The never-shown query reads the IM name, goods id, page and dates only: the boxes it
    // does not read are not checked for it.
    const std::optional<THistoryFilter> chosen = neverShown ? THistoryFilter() : ReadFilter();
    if (!chosen) {
        // The load going answers boxes the seller has since changed: it goes too.
        if (loader_->Stop()) ShowLoading(false);
        return;
    }
    const THistoryFilterBoxes boxes = FilterBoxes();
    loader_->Start<THistoryResult>(
        [path, boxes, filter = *chosen, neverShown](const std::atomic<bool>& stop,
                                                    const TOffThread::Post&) {
            return neverShown ? LoadNeverShown(path, boxes, stop) : LoadHistory(path, filter, stop);
        },
        [this, neverShown, filter = *chosen](THistoryResult result, std::exception_ptr error) {
            LoadArrived(neverShown, filter, std::move(result), error);
        });
    ShowLoading(true);
    PostStatus(S(kLoadingText), false);
}

void THistoryPage::LoadArrived(bool neverShown, const THistoryFilter& filter,
                               THistoryResult result, std::exception_ptr error) {
    ShowLoading(false);
    if (error) {
        RunGuarded(this, [error] { std::rethrow_exception(error); });
        return;
    }
    // Unmapping the memory of millions of rows would stall the window for a good part of
    // a second: the rows shown before are freed on a thread of the loader's.
    ResultTable before = GridModel->SetRows(std::move(result.Rows));
    if (before.RowCount() > 0) {
        loader_->RunAside([gone = std::make_shared<ResultTable>(std::move(before))]() mutable {
            gone.reset();
            ReturnFreeMemory();
        });
    }
    dbgrdCount->FitColumnsToContents();
    if (neverShown) {
        deleteTarget_.Forget();
    } else {
        deleteTarget_.Loaded(filter, result.RecordCount);
    }
    bsknlblRecordCount->setText(QString::number(result.RecordCount));
    lblGoodCount->setText(QString::number(result.GoodCount));
    // An empty never-shown list says why, as a note rather than an error.
    if (!result.Status.empty()) {
        PostStatus(result.Status, !neverShown);
    } else {
        // Ends the "正在查询..." of the load's start, which would otherwise stay up.
        PostStatus("查询完成：" + std::to_string(result.RecordCount) + " 条记录", false);
    }
    // The chart answers the filter the grid just answered (the load's, not the boxes now).
    if (!neverShown) {
        tsChart->FollowFilter(filter.Boxes().StartDate, filter.Boxes().EndDate,
                              result.RecordCount == 0 ? Q(HistoryStatus(0)) : QString());
    }
    if (!deletedText_.empty()) PostStatus(std::exchange(deletedText_, {}), false);
    dbgrdCount->viewport()->update();
}

bool THistoryPage::Loading() const {
    return loader_->Busy() || restartPending_ || tsChart->Loading();
}

void THistoryPage::GiveWayToRecording() {
    tsChart->GiveWayToRecording();
    const bool wasLoading = loader_->Busy();
    // Also the threads of stopped loads that are still winding down.
    loader_->StopAndWait();
    if (!wasLoading || restartPending_) return;
    restartPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!std::exchange(restartPending_, false)) return;
        RunGuarded(this, [this] { RefreshHistory(); });
    });
}

bool THistoryPage::StopLoading() {
    const bool restarting = std::exchange(restartPending_, false);
    if (!loader_->Stop() && !restarting) return false;
    ShowLoading(false);
    PostStatus(S(kLoadStoppedText), false);
    return true;
}

void THistoryPage::StopLoadingAndWait() {
    tsChart->StopAndWait();
    const bool wasLoading = loader_->Busy() || std::exchange(restartPending_, false);
    loader_->StopAndWait();
    if (wasLoading) ShowLoading(false);
}

void THistoryPage::ShowLoading(bool loading) {
    const QString text = loading ? QStringLiteral("取消") : QStringLiteral("刷新");
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             btnRibbonRefresh, btnCountReflash0, btnCountReflash2})
        b->setText(text);
    lblLoading->setVisible(loading);
    // The wait cursor on the grid only: the rest of the window works as ever.
    if (loading) {
        dbgrdCount->viewport()->setCursor(Qt::WaitCursor);
    } else {
        dbgrdCount->viewport()->unsetCursor();
    }
}

void THistoryPage::RefreshHistory() {
    if (ctx_ == nullptr) return;
    if (chkNoShow->isChecked()) {
        QueryNeverShown();
    } else {
        QueryHistory();
    }
}

void THistoryPage::btnCountReflashClick(QObject*) {
    // Every sender runs the query of the grid's mode: a history query would land in the
    // never-shown layout and the other way round.
    RefreshHistory();
}

void THistoryPage::bsSkinDateEditStartDateChange() {
    const TDateTime start = ToDateTime(bsSkinDateEditStart->date());
    const TDateTime end = ToDateTime(bsSkinDateEditEnd->date());
    const TDateTime ruled = RuleStartDate(start, end);
    if (ruled != start) bsSkinDateEditStart->setDate(ToDate(ruled));
}

void THistoryPage::btnTodayClick(int tag) {
    const THistoryDateRange now{ToDateTime(bsSkinDateEditStart->date()),
                                ToDateTime(bsSkinDateEditEnd->date())};
    const THistoryDateRange range = ApplyDateButton(tag, now, TodayDate());
    // Start first (the start-date rule runs against the end on the screen), then end.
    bsSkinDateEditStart->setDate(ToDate(range.Start));
    bsSkinDateEditEnd->setDate(ToDate(range.End));
    RefreshHistory();
}

void THistoryPage::btnDeleteClick() {
    if (chkNoShow->isChecked() || ctx_ == nullptr || !ctx_->Store) return;
    // Refused before any question while a search runs, here or in sorvex-cli (it holds
    // the search lock), rather than after the seller said yes.
    if (ctx_->Run.Searching || !TryLockOutSearches(ctx_->ProgramDir)) {
        ShowErrorBox(this, Q(kDeleteDuringRunMessage));
        return;
    }
    // The rows the grid shows go, by the filter they were loaded with: boxes changed
    // since (without a load) choose nothing here.
    if (deleteTarget_.Compare(deleteTarget_.Rows()) == HistoryDeleteTarget::Check::Nothing) {
        ShowInfoBox(this, ProductCaption(), Q(kNothingToDeleteMessage));
        return;
    }
    if (!AskYesNo(this, Q(DeleteQuestion(deleteTarget_.Rows())))) return;
    // The deletion rewrites the file under a search's recording connection: refused while
    // another program's search of the directory (sorvex-cli's) holds its search lock, as
    // during this window's own run (which holds it too); one may have begun during the
    // question. Held, it also keeps any search from adding rows between the count below
    // and the deletion.
    std::optional<FileLock> searchesLockedOut = TryLockOutSearches(ctx_->ProgramDir);
    if (!searchesLockedOut) {
        ShowErrorBox(this, Q(kDeleteDuringRunMessage));
        return;
    }
    // The deletion rewrites the file: no load may be reading it meanwhile.
    StopLoadingAndWait();
    RunGuarded(this, [this, &searchesLockedOut] {
        std::int64_t deleted = 0;
        bool changed = false;
        try {
            const THistoryFilter filter = *deleteTarget_.Filter();
            // A year of sightings takes seconds to delete: the window stays drawn meanwhile.
            const bool goOn = RunWhileBusy(this, kDeletingText, [&] {
                // Rows stored since the load (or deleted elsewhere) would make the filter
                // take other rows than the seller was shown: then nothing goes.
                const std::int64_t rowsNow = CountHistoryRows(*ctx_->Store, filter);
                changed = deleteTarget_.Compare(rowsNow) != HistoryDeleteTarget::Check::Ask;
                if (!changed) deleted = DeleteHistory(*ctx_->Store, ctx_->Run, filter);
            });
            searchesLockedOut.reset();
            if (!goOn) return;
        } catch (const HistoryDeleteRefused& e) {
            ShowErrorBox(this, Q(e.what()));
            return;
        }
        RefreshHistory();
        if (changed) {
            ShowInfoBox(this, ProductCaption(), Q(kDeleteRowsChangedMessage));
            return;
        }
        // Said last, so that it is what the status line shows: now, and again after the
        // new rows' own message.
        deletedText_ = "已删除 " + std::to_string(deleted) + " 条记录";
        PostStatus(deletedText_, false);
    });
}

bool THistoryPage::ExportCsv(const QString& path) {
    // The rows are read on the export's thread: no load may replace them meanwhile (the
    // progress notice holds the window's input until the export ends).
    StopLoadingAndWait();
    // Each column is written from the field it shows, by name, as the grid shows it.
    std::vector<std::string> titles;
    std::vector<std::string> fields;
    for (const auto& column : GridModel->Layout()) {
        titles.push_back(S(column.Title));
        fields.push_back(S(column.Field));
    }
    const ResultTable& rows = GridModel->Rows();
    const auto& order = GridModel->Order();
    std::vector<size_t> batch;
    lastExport_ = RunCsvExport(
        this, WithExtension(S(path), "csv"), titles, rows.RowCount(),
        [&](std::ostream& out, std::size_t first, std::size_t count) {
            batch.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                batch[i] = order.empty() ? first + i : order[first + i];
            WriteCsvRows(out, rows, batch, fields);
        });
    return lastExport_ == ExportOutcome::Written;
}

void THistoryPage::btnExportClick() {
    QString path = AskExportPath ? AskExportPath() : QString();
    if (path.isEmpty()) return;
    path = Q(WithExtension(S(path), "csv"));
    if (ExportCsv(path)) {
        PostStatus(S(ExportedText(GridModel->Rows().RowCount(), path)), false);
    } else if (lastExport_ == ExportOutcome::Cancelled) {
        PostStatus(S(ExportCancelledText()), false);
    } else {
        ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
    }
}

void THistoryPage::FollowSearchUserName(const QString& name) {
    if (countNameChosen_) return;
    cbbCountName->setEditText(name.trimmed());
}

int THistoryPage::CurrentRow() const {
    const QModelIndex index = dbgrdCount->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void THistoryPage::bsSkinPopupMenuGridPopup() {
    N11->setVisible(!chkNoShow->isChecked() &&
                    !GridModel->FieldText(CurrentRow(), QStringLiteral("KeyWord")).isEmpty());
    if (chkNoShow->isChecked()) {
        N8->setVisible(false);
        N9->setVisible(false);
        N10->setVisible(false);
        return;
    }
    const int row = CurrentRow();
    const QString keyword = GridModel->FieldText(row, QStringLiteral("KeyWord"));
    if (!keyword.isEmpty()) {
        N8->setText(QStringLiteral("搜索:") + keyword);
        N8->setVisible(true);
    }
    const QString goodId = GridModel->FieldText(row, QStringLiteral("goodid"));
    if (!goodId.isEmpty()) {
        N9->setText(QStringLiteral("只查看商品:") + goodId);
        N9->setVisible(true);
    }
    N10->setVisible(true);
}

void THistoryPage::N11Click() {
    const int row = CurrentRow();
    const std::string keyword = S(GridModel->FieldText(row, QStringLiteral("KeyWord")));
    if (keyword.empty()) return;
    // The grid does not show the search type: the filter's, 所有宝贝 when it is 全部.
    ShowTrendOf(S(GridModel->FieldText(row, QStringLiteral("UserName"))), keyword,
                S(GridModel->FieldText(row, QStringLiteral("goodid"))),
                std::max(0, cbbCountSearchType->currentIndex() - 1));
}

void THistoryPage::ShowTrendOf(const std::string& userName, const std::string& keyWord,
                               const std::string& goodId, int searchType) {
    pgcCount->setCurrentWidget(tsChart);
    tsChart->ShowTrend(userName, keyWord, goodId, searchType);
}

void THistoryPage::N9Click() {
    const QString goodId = GridModel->FieldText(CurrentRow(), QStringLiteral("goodid"));
    if (goodId.isEmpty()) return;
    cbbGoodName->setEditText(goodId);
    RefreshHistory();
}

void THistoryPage::N10Click() {
    const int all = cbbGoodName->findText(QStringLiteral("全部"));
    if (all >= 0) cbbGoodName->setCurrentIndex(all);
    cbbGoodName->setEditText(QStringLiteral("全部"));
    RefreshHistory();
}

void THistoryPage::N8Click() {
    const int row = CurrentRow();
    const std::string keyword = S(GridModel->FieldText(row, QStringLiteral("KeyWord")));
    const int page = ToIntDef(S(GridModel->FieldText(row, QStringLiteral("pageidx"))), 0);
    if (keyword.empty() || ctx_ == nullptr) return;
    const SearchAddressContext context{
        ctx_->Config.SearchHost, searchOptions_ != nullptr ? searchOptions_->SearchTypeIndex() : 0,
        NowDateTime()};
    ShellOpen(KeywordPageUrl(keyword, page, ctx_->Run, context,
                             ctx_->Keywords ? ctx_->Keywords->AllKeyWords()
                                            : std::vector<std::string>()));
}

void THistoryPage::N7Click() { dbgrdCountDblClick(); }

void THistoryPage::dbgrdCountDblClick() {
    const QString goodId = GridModel->FieldText(CurrentRow(), QStringLiteral("goodid"));
    if (goodId.isEmpty() || ctx_ == nullptr) return;
    ShellOpen(GoodsPageUrl(ctx_->Config.ItemHost, S(goodId)) + "&from=sorvex");
}

void THistoryPage::cbbCountNameDropDown() {
    if (ctx_ == nullptr || !ctx_->Store) return;
    SetItems(cbbCountName, UserNameItems(Items(cbbCountName), QueryUserNameList(*ctx_->Store)));
}

void THistoryPage::cbbCountNameCloseUp() {
    for (QComboBox* box : {static_cast<QComboBox*>(cbbCountKey), static_cast<QComboBox*>(cbbGoodName)}) {
        box->blockSignals(true);
        box->clear();
        box->addItem(QStringLiteral("全部"));
        box->setCurrentIndex(0);
        box->blockSignals(false);
    }
}

void THistoryPage::cbbCountKeyDropDown() {
    if (chkNoShow->isChecked() || ctx_ == nullptr || !ctx_->Store) return;
    const auto keywords = QueryKeywordList(*ctx_->Store, S(cbbCountName->currentText()));
    SetItems(cbbCountKey, AppendNewItems(Items(cbbCountKey), keywords));
}

void THistoryPage::cbbGoodNameDropDown() {
    if (ctx_ == nullptr || !ctx_->Store) return;
    const auto goods = QueryGoodsList(*ctx_->Store, S(cbbCountName->currentText()));
    SetItems(cbbGoodName, AppendNewItems(Items(cbbGoodName), goods));
}

void THistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // tsTopListShow: the tab paints while its rows load.
    RunGuarded(this, [this] { RefreshHistory(); });
}

bool THistoryPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    // Every wheel turn is taken here: only the history grid scrolls, a page at a time,
    // and only while it has the focus.
    if (dbgrdCount->hasFocus()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        dbgrdCount->verticalScrollBar()->triggerAction(wheel->angleDelta().y() > 0
                                                           ? QAbstractSlider::SliderPageStepSub
                                                           : QAbstractSlider::SliderPageStepAdd);
    }
    return true;
}

} // namespace sorvex
