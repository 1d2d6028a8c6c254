/*
 * Builds the search page from its form plus three parts made in code: the result tabs, the bottom
 * row and the keyword-box adapter. Bind must be called with the main context before the page's
 * buttons and list closings are used. It gives the result list and the summary panel their address
 * callbacks, and it connects the keyword boxes, the save and delete buttons and the sort buttons
 * to the context's keyword list and run state. The getters read the run's choices straight from
 * the widgets.
 */
#include "gui/search/search_page.h"

#include "core/parse/summary_panel.h"
#include "core/search/bucket_sync.h"
#include "core/search/search_url.h"
#include "core/search/keyword_list.h"
#include "core/support/text.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/search/keyword_boxes.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/summary_panel_widget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>

namespace sorvex {
TSearchPage::TSearchPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // The lists that are the core's rules, not the form's: the page limits the keyword
    // list reads back, the sort buttons' captions as the recorded sort, the sync caption.
    for (const auto& item : KeywordList::MaxPageItems())
        cbbMaxPage->addItem(Q(item));
    QAbstractButton* const sortButtons[] = {btnSort0, btnSort1, btnSort2,
                                            btnSort3, btnSort4, btnSort5};
    // Each sort button's id is its position in the array, and its caption goes into cbbSortType at
    // the same index, so button id i and combo index i name the same sort.
    for (int i = 0; i < static_cast<int>(std::size(sortButtons)); ++i) {
        SortButtons->setId(sortButtons[i], i);
        cbbSortType->addItem(sortButtons[i]->text());
    }
    btnLocalBucketID->setText(Q(kSyncCaption));
    // The result panel takes the stretch and fills the spare height, while the bottom row keeps
    // its own height.
    pageLayout->addWidget(BuildResultPanel(), 1);
    pageLayout->addWidget(BuildBottomPanel());
    // The adapter is built after setupUi, so every combo box and the all-names check box it takes
    // already exist.
    boxes_ =
        std::make_unique<TKeywordBoxes>(cbbWangWang, cbbKeyWord, cbbMaxPage, chkAllWangWang, this);
}

TSearchPage::~TSearchPage() = default;

KeywordView& TSearchPage::KeywordBoxes() {
    return *boxes_;
}

void TSearchPage::KeywordStep(void (KeywordList::*step)()) {
    // Before Bind, or while there is no keyword list, a step does nothing.
    if (ctx_ == nullptr || !ctx_->Keywords) return;
    // step is a pointer to a KeywordList member that takes no arguments, and it is called on the
    // context's list.
    RunGuarded(this, [&] { (ctx_->Keywords.get()->*step)(); });
}

void TSearchPage::Bind(TMainContext& ctx) {
    ctx_ = &ctx;
    pnlSummary->GoodsPageUrl = [this](const std::string& id) {
        return GoodsPageUrl(ctx_->Config.ItemHost, id);
    };
    lvListTop->GoodsUrlToOpen = [this](const std::string& url) {
        return OpenableGoodsUrl(url, ctx_->Config.ItemHost);
    };
    lvListTop->KeywordPageUrl = [this](const std::string& keyword, int page, int pageSize) {
        // The search type is read from the page when the menu item is clicked, not from the run.
        const SearchAddressContext address{ctx_->Config.SearchHost, SearchTypeIndex(),
                                           NowDateTime()};
        // The page as it was seen: its own page size, not the one of the keyword run last.
        TRunState state = ctx_->Run;
        // Only a copy of the run state is changed, so the shared run keeps its own page size.
        state.PageSize = pageSize;
        // The full keyword list is passed along, or an empty one while there is no list.
        return KeywordPageUrl(keyword, page, state, address,
                              ctx_->Keywords ? ctx_->Keywords->AllKeyWords()
                                             : std::vector<std::string>());
    };
    // The boxes' rules run whenever their list closes (only the user opens it: the keyword
    // list changes the boxes itself), once the closing has settled the selection.
    const auto onCloseUp = [this](TDropDownComboBox* box, auto rule) {
        // A zero-delay single shot queues the rule, so it runs only after closedUp's handlers have
        // all returned.
        connect(box, &TDropDownComboBox::closedUp, this,
                [this, rule] { QTimer::singleShot(0, this, rule); });
    };
    onCloseUp(cbbWangWang, [this] { KeywordStep(&KeywordList::UserNameChosen); });
    onCloseUp(cbbKeyWord, [this] { KeywordStep(&KeywordList::KeyWordChosen); });
    onCloseUp(cbbMaxPage, [this] { KeywordStep(&KeywordList::PageLimitChosen); });
    // The search type's list closing starts the sort over; the buttons keep their look.
    onCloseUp(cbbSearchType, [this] { ctx_->Run.SortIndex = 0; });
    // Typing in the name box runs the same rule as choosing from its list, at once rather than
    // queued. textEdited fires only for the user's edits, not for text set in code.
    connect(cbbWangWang->lineEdit(), &QLineEdit::textEdited, this,
            [this] { KeywordStep(&KeywordList::UserNameChosen); });
    connect(btnAddKey, &QPushButton::clicked, this, [this] {
        // ctx_ is set before this connection is made, so only the keyword list needs checking.
        if (!ctx_->Keywords) return;
        RunGuarded(this, [this] {
            // The status text is built from the boxes before SavePair runs, and it is posted only
            // when SavePair succeeds and a poster is set.
            const std::string said = KeywordList::SavedPairText(
                cbbWangWang->currentText().toStdString(), cbbKeyWord->currentText().toStdString());
            if (ctx_->Keywords->SavePair() && ctx_->PostStatus) ctx_->PostStatus(said, false);
        });
    });
    connect(btnDelKey, &QPushButton::clicked, this,
            [this] { KeywordStep(&KeywordList::DeletePair); });
    connect(SortButtons, &QButtonGroup::idClicked, this,
            [this](int id) { ctx_->Run.SortIndex = id; });
}

int TSearchPage::SearchTypeIndex() const {
    return cbbSearchType->currentIndex();
}
int TSearchPage::SortTypeIndex() const {
    return cbbSortType->currentIndex();
}
std::string TSearchPage::CategoryText() const {
    return cbbSearchCategory->currentText().toStdString();
}
std::string TSearchPage::LocText() const {
    return cbbLoc->currentText().toStdString();
}
bool TSearchPage::ShowPeers() const {
    return chkShowAll->isChecked();
}
bool TSearchPage::AllWangWang() const {
    return chkAllWangWang->isChecked();
}

std::vector<std::string> TSearchPage::AllUserNames() const {
    // Before Bind, or without keyword lists, there are no user names.
    if (ctx_ == nullptr || !ctx_->Keywords) return {};
    return ctx_->Keywords->AllUserNames();
}

void TSearchPage::ShowSummary() {
    if (ctx_ == nullptr) return;
    // Reads the counts, links and outcome that the controller stored in the context just before.
    pnlSummary->ShowSummary(SummaryPanelValues(ctx_->CountInfo, ctx_->LinkInfo));
    pnlSummary->ShowOutcomeNote(IncompleteNote(ctx_->SummaryOutcome));
}

QWidget* TSearchPage::BuildResultPanel() {
    auto* panel = Named(new QWidget(this), "pnlResult");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblTitle = Named(new QLabel(panel), "lblTitle");
    lblTitle->setFixedHeight(24);
    layout->addWidget(lblTitle);
    pgcResult = Named(new QTabWidget(panel), "pgcResult");
    // The result list gets no name here because its own constructor names it.
    lvListTop = new TResultList(pgcResult);
    pgcResult->addTab(lvListTop, QStringLiteral("排名列表"));
    auto* summaryPage = Named(new QWidget(pgcResult), "tsSummary");
    auto* sl = new QVBoxLayout(summaryPage);
    sl->setContentsMargins(6, 6, 6, 6);
    pnlSummary = new TSummaryPanel(summaryPage);
    sl->addWidget(pnlSummary);
    pgcResult->addTab(summaryPage, QStringLiteral("概要信息"));
    // Three fixed columns, which ShowSchedule fills by index 0 to 2.
    grdSchedule = Named(new QTableWidget(0, 3, pgcResult), "grdSchedule");
    grdSchedule->setHorizontalHeaderLabels(
        {QStringLiteral("关键字"), QStringLiteral("上次完整搜索"), QStringLiteral("下次搜索")});
    grdSchedule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSchedule->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSchedule->verticalHeader()->setVisible(false);
    grdSchedule->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pgcResult->addTab(grdSchedule, QStringLiteral("搜索计划"));
    auto* debugPage = Named(new QWidget(pgcResult), "tsDebug");
    auto* dl = new QVBoxLayout(debugPage);
    // The debug box and its tab are both hidden, yet the bucket sync still writes each fetched
    // page into it.
    embdwbTemp = Named(new QPlainTextEdit(debugPage), "embdwbTemp");
    embdwbTemp->setReadOnly(true);
    embdwbTemp->setVisible(false);
    dl->addWidget(embdwbTemp);
    const int debugIndex = pgcResult->addTab(debugPage, QStringLiteral("DEBUG"));
    pgcResult->setTabVisible(debugIndex, false);
    // The ranking list tab is the one shown first.
    pgcResult->setCurrentIndex(0);
    layout->addWidget(pgcResult, 1);
    return panel;
}

QWidget* TSearchPage::BuildBottomPanel() {
    auto* panel = Named(new QWidget(this), "pnlBottom");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    bsSkinSpinEdit1 = Named(new QSpinBox(panel), "bsSkinSpinEdit1");
    // These bounds and the starting 10 are set before the controller connects valueChanged, so the
    // starting value does not reach the scheduler through the signal.
    bsSkinSpinEdit1->setRange(1, 1500);
    bsSkinSpinEdit1->setValue(10);
    bsSkinSpinEdit1->setFixedWidth(64);
    row->addWidget(bsSkinSpinEdit1);
    row->addWidget(new QLabel(QStringLiteral("间隔分钟"), panel));
    chkAutoSearch = Named(new QCheckBox(QStringLiteral("自动搜索"), panel), "chkAutoSearch");
    row->addWidget(chkAutoSearch);
    lblNextSearch = Named(new QLabel(panel), "lblNextSearch");
    lblNextSearch->setMinimumWidth(100);
    row->addWidget(lblNextSearch);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("上次搜索:"), panel));
    lblLastSearchTime = Named(new QLabel(panel), "lblLastSearchTime");
    lblLastSearchTime->setMinimumWidth(140);
    row->addWidget(lblLastSearchTime);
    row->addStretch(1);
    // The alert controller takes this button by reference when the session starts.
    btnAlertChannels = Named(new QPushButton(QStringLiteral("提醒通道…"), panel), "btnAlertChannels");
    row->addWidget(btnAlertChannels);
    bsknchckrdbxAutoStartSystem =
        Named(new QCheckBox(QStringLiteral("开机自动启动"), panel), "bsknchckrdbxAutoStartSystem");
    row->addWidget(bsknchckrdbxAutoStartSystem);
    return panel;
}

} // namespace sorvex
