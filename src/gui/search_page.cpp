/*
 * Builds the search page's widgets in code and connects them to the keyword list and run state in
 * the shared context. The constructor assembles the ribbon, the result tabs and the bottom panel,
 * and wraps three of the boxes and a check box in a TKeywordBoxes. Bind must come next: it stores
 * the context, gives the summary panel and result list their URL builders, and hooks each box's
 * closing, typing and button clicks to KeywordList steps or to the sort index. The page also
 * answers SearchOptionsView queries straight from its widgets. Most methods that need the context
 * do nothing before Bind.
 */
#include "gui/search_page.h"

#include "core/parse/summary_panel.h"
#include "core/search/bucket_sync.h"
#include "core/search/search_url.h"
#include "core/support/text.h"
#include "gui/history_combo_box.h"
#include "gui/keyword_boxes.h"
#include "gui/main_context.h"
#include "gui/message_box.h"
#include "gui/result_list.h"
#include "gui/summary_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sorvex {
namespace {

// Sets the Qt object name and hands the same pointer back, so a widget can be created, named and
// assigned in one expression.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

// Every box tells when its list closes: some boxes act on that, whether an item was chosen
// or not.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    // Every combo box is a TDropDownComboBox, which Bind relies on when it casts boxes to connect
    // closedUp.
    auto* box = Named(new TDropDownComboBox(parent), name);
    box->setEditable(editable);
    box->addItems(items);
    // With NoInsert, text typed into an editable box and confirmed with Enter is not added to its
    // items.
    if (editable) box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TSearchPage::TSearchPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsSearchSetting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // The ribbon is built first, because SetRunControls and TKeywordBoxes below need its widgets
    // to exist.
    layout->addWidget(BuildRibbon());
    layout->addWidget(BuildResultPanel(), 1);
    layout->addWidget(BuildBottomPanel());
    // The page starts idle: run controls enabled and Stop disabled.
    SetRunControls(true);
    boxes_ =
        std::make_unique<TKeywordBoxes>(cbbWangWang, cbbKeyWord, cbbMaxPage, chkAllWangWang, this);
}

TSearchPage::~TSearchPage() = default;

KeywordView& TSearchPage::KeywordBoxes() {
    return *boxes_;
}

// Calls the given KeywordList member on the bound list under RunGuarded; before Bind, or with no
// list, it does nothing.
void TSearchPage::KeywordStep(void (KeywordList::*step)()) {
    if (ctx_ == nullptr || !ctx_->Keywords) return;
    RunGuarded(this, [&] { (ctx_->Keywords.get()->*step)(); });
}

void TSearchPage::Bind(TMainContext& ctx) {
    ctx_ = &ctx;
    // Each callback reads ctx_->Config when it runs, so it uses the settings current at that
    // moment; all of them assume Bind has already stored the context.
    pnlSummary->GoodsPageUrl = [this](const std::string& id) {
        return GoodsPageUrl(ctx_->Config.ItemHost, id);
    };
    lvListTop->GoodsUrlToOpen = [this](const std::string& url) {
        return OpenableGoodsUrl(url, ctx_->Config.ItemHost);
    };
    lvListTop->KeywordPageUrl = [this](const std::string& keyword, int page, int pageSize) {
        const SearchAddressContext address{ctx_->Config.SearchHost, SearchTypeIndex(),
                                           NowDateTime()};
        // listed is true when the keyword is among the keyword list's words, that is, when
        // IndexOfText returns 0 or more.
        const bool listed =
            ctx_->Keywords && IndexOfText(ctx_->Keywords->AllKeyWords(), keyword) >= 0;
        // The page as it was seen: its own page size, not the one of the keyword run last.
        TRunState state = ctx_->Run;
        state.PageSize = pageSize;
        return KeywordPageUrl(keyword, page, state, address, listed);
    };
    // The boxes' rules run whenever their list closes (only the user opens it: the keyword
    // list changes the boxes itself), once the closing has settled the selection.
    const auto onCloseUp = [this](QComboBox* box, auto rule) {
        connect(static_cast<TDropDownComboBox*>(box), &TDropDownComboBox::closedUp, this,
                [this, rule] { QTimer::singleShot(0, this, rule); });
    };
    onCloseUp(cbbWangWang, [this] { KeywordStep(&KeywordList::cbbWangWangCloseUp); });
    onCloseUp(cbbKeyWord, [this] { KeywordStep(&KeywordList::cbbKeyWordCloseUp); });
    onCloseUp(cbbMaxPage, [this] { KeywordStep(&KeywordList::cbbMaxPageCloseUp); });
    // The search type's list closing starts the sort over; the buttons keep their look.
    onCloseUp(cbbSearchType, [this] { ctx_->Run.SortIndex = 0; });
    // textEdited fires only for the user's typing and not when the text is set in code, so the
    // keyword list's own changes do not re-enter cbbWangWangChange.
    connect(cbbWangWang->lineEdit(), &QLineEdit::textEdited, this,
            [this] { KeywordStep(&KeywordList::cbbWangWangChange); });
    // The same guard as KeywordStep, written out for the add step.
    connect(btnAddKey, &QPushButton::clicked, this, [this] {
        if (ctx_->Keywords) RunGuarded(this, [this] { ctx_->Keywords->btnAddKeyClick(); });
    });
    connect(btnDelKey, &QPushButton::clicked, this,
            [this] { KeywordStep(&KeywordList::btnDelKeyClick); });
    // The button id, 0 to 5, is stored directly as the sort index; the ids follow the order of the
    // sorts array in BuildRibbon.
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

// Empty until Bind has given a context with a keyword list.
std::vector<std::string> TSearchPage::AllUserNames() const {
    if (ctx_ == nullptr || !ctx_->Keywords) return {};
    return ctx_->Keywords->AllUserNames();
}

// Reads the figures the controller stored in the context; before Bind nothing is shown.
void TSearchPage::ShowSummary() {
    if (ctx_ == nullptr) return;
    pnlSummary->ShowSummary(SummaryPanelValues(ctx_->CountInfo, ctx_->LinkInfo));
    pnlSummary->ShowOutcomeNote(IncompleteNote(ctx_->SummaryOutcome));
}

QWidget* TSearchPage::BuildRibbon() {
    bsrbnStep1 = Named(new QTabWidget(this), "bsrbnStep1");
    auto* page = Named(new QWidget(bsrbnStep1), "bsrbnpgCollect");
    bsrbnStep1->addTab(page, QStringLiteral("采集宝贝"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(5);

    btnStart = Named(new QPushButton(QStringLiteral("开始\n搜索"), page), "btnStart");
    btnStart->setFixedSize(84, 92);
    btnStart->setCursor(Qt::PointingHandCursor);
    row->addWidget(btnStart);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(3);
    btnStop = Named(new QPushButton(QStringLiteral("停止搜索"), page), "btnStop");
    btnAddKey = Named(new QPushButton(QStringLiteral("保存关键字"), page), "btnAddKey");
    btnDelKey = Named(new QPushButton(QStringLiteral("删除关键字"), page), "btnDelKey");
    for (QPushButton* b : {btnStop, btnAddKey, btnDelKey}) {
        b->setFixedWidth(88);
        b->setFixedHeight(28);
        buttons->addWidget(b);
    }
    row->addLayout(buttons);

    // Keyword, search type, sort buttons and location.
    auto* search = Named(new QGroupBox(QStringLiteral("搜索关键字"), page), "grpKeyWord");
    auto* sg = new QGridLayout(search);
    sg->setContentsMargins(6, 4, 6, 4);
    sg->setVerticalSpacing(4);
    cbbKeyWord = Combo(search, "cbbKeyWord", {}, true);
    cbbKeyWord->setMinimumWidth(180);
    cbbSearchType = Combo(search, "cbbSearchType",
                          {QStringLiteral("所有宝贝"), QStringLiteral("天猫"),
                           QStringLiteral("二手"), QStringLiteral("商城搜索")},
                          false);
    auto* key = new QHBoxLayout();
    key->setSpacing(3);
    key->addWidget(new QLabel(QStringLiteral("关键字:"), search));
    key->addWidget(cbbKeyWord, 1);
    sg->addLayout(key, 0, 0, 1, 2);
    sg->addWidget(cbbSearchType, 0, 2);
    auto* strip = new QHBoxLayout();
    strip->setSpacing(1);
    SortButtons = new QButtonGroup(this);
    SortButtons->setObjectName(QStringLiteral("SortButtons"));
    SortButtons->setExclusive(true);
    // The same six captions label the sort buttons and fill the hidden cbbSortType, so button id i
    // and item i name the same sort.
    const char* sorts[] = {"综合", "人气↓", "销量↓", "信用↓", "最新↓", "价格↑"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(search);
        b->setObjectName(QStringLiteral("btnSort%1").arg(i));
        b->setText(QString::fromUtf8(sorts[i]));
        b->setCheckable(true);
        // Only the first button starts checked, and the exclusive group keeps at most one checked
        // after that.
        b->setChecked(i == 0);
        b->setAutoRaise(true);
        SortButtons->addButton(b, i);
        strip->addWidget(b);
    }
    sg->addLayout(strip, 1, 0, 1, 2);
    cbbLoc = Combo(search, "cbbLoc",
                   {QStringLiteral("所在地"), QStringLiteral("手动输入"), QStringLiteral("江浙沪"),
                    QStringLiteral("珠三角"), QStringLiteral("港澳台"), QStringLiteral("海外"),
                    QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"),
                    QStringLiteral("深圳"), QStringLiteral("京津")},
                   true);
    cbbLoc->setFixedWidth(90);
    sg->addWidget(cbbLoc, 1, 2);

    auto* category = new QHBoxLayout();
    category->setSpacing(3);
    category->addWidget(new QLabel(QStringLiteral("搜索属性"), search));
    cbbSearchCategory = Combo(search, "cbbSearchCategory", {QStringLiteral("全部")}, false);
    category->addWidget(cbbSearchCategory, 1);
    btnLocalBucketID =
        Named(new QPushButton(QString::fromUtf8(kSyncCaption), search), "btnLocalBucketID");
    category->addWidget(btnLocalBucketID);
    sg->addLayout(category, 2, 0, 1, 3);
    row->addWidget(search);

    // Option panel: whose goods, how many pages, which pairs.
    auto* options = Named(new QGroupBox(QStringLiteral("搜索选项"), page), "pnlOptions");
    auto* og = new QGridLayout(options);
    og->setContentsMargins(6, 4, 6, 4);
    og->setVerticalSpacing(4);
    auto* im = new QHBoxLayout();
    im->setSpacing(3);
    im->addWidget(new QLabel(QStringLiteral("旺旺:"), options));
    cbbWangWang = Combo(options, "cbbWangWang", {}, true);
    cbbWangWang->setToolTip(QStringLiteral("选择你在监控的旺旺名或者直接输入"));
    cbbWangWang->setMinimumWidth(150);
    im->addWidget(cbbWangWang, 1);
    og->addLayout(im, 0, 0, 1, 2);
    chkShowAll = Named(new QCheckBox(QStringLiteral("搜索时显示同行"), options), "chkShowAll");
    og->addWidget(chkShowAll, 1, 0);
    auto* pages = new QHBoxLayout();
    pages->setSpacing(3);
    pages->addWidget(new QLabel(QStringLiteral("只搜索前"), options));
    // Item 0 is the no-limit choice and the rest are page counts, so an item's index is not its
    // page count (index 7 holds 10).
    cbbMaxPage = Combo(options, "cbbMaxPage",
                       {QStringLiteral("最大值"), "1", "2", "3", "4", "5", "6", "10", "15", "20",
                        "30", "50", "80"},
                       false);
    pages->addWidget(cbbMaxPage);
    pages->addWidget(new QLabel(QStringLiteral("页"), options));
    pages->addStretch(1);
    og->addLayout(pages, 1, 1);
    chkSearchAll = Named(new QCheckBox(QStringLiteral("采集全部关键字"), options), "chkSearchAll");
    chkAllWangWang =
        Named(new QCheckBox(QStringLiteral("采集全部旺旺"), options), "chkAllWangWang");
    og->addWidget(chkSearchAll, 2, 0);
    og->addWidget(chkAllWangWang, 2, 1);
    // Kept for the bucket choice and the recorded sort; never shown.
    lblResultBucket = Named(new QLabel(QStringLiteral("淘宝缓存池"), options), "lblResultBucket");
    // Item 0 is the random choice, followed by buckets 0 to 20, so bucket k sits at index k+1 and
    // the box holds 22 items.
    QStringList buckets{QStringLiteral("随机")};
    for (int i = 0; i <= 20; ++i)
        buckets << QString::number(i);
    cbbResultBucket = Combo(options, "cbbResultBucket", buckets, false);
    lblSortType = Named(new QLabel(QStringLiteral("排序方式"), options), "lblSortType");
    QStringList sortItems;
    for (const char* s : sorts)
        sortItems << QString::fromUtf8(s);
    // Its selection lets the sort buttons' choice reach the recorded sightings.
    cbbSortType = Combo(options, "cbbSortType", sortItems, false);
    for (QWidget* hidden : std::initializer_list<QWidget*>{lblResultBucket, cbbResultBucket,
                                                           lblSortType, cbbSortType}) {
        hidden->setVisible(false);
    }
    row->addWidget(options);
    row->addStretch(1);
    // Fixes the ribbon's height at its natural size, so the result panel below takes all the extra
    // height.
    bsrbnStep1->setFixedHeight(bsrbnStep1->sizeHint().height());
    return bsrbnStep1;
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
    // The ranking list is tab 0, the summary is tab 1 and the debug page is tab 2.
    lvListTop = new TResultList(pgcResult);
    pgcResult->addTab(lvListTop, QStringLiteral("排名列表"));
    auto* summaryPage = Named(new QWidget(pgcResult), "tsSummary");
    auto* sl = new QVBoxLayout(summaryPage);
    sl->setContentsMargins(6, 6, 6, 6);
    pnlSummary = new TSummaryPanel(summaryPage);
    sl->addWidget(pnlSummary);
    pgcResult->addTab(summaryPage, QStringLiteral("概要信息"));
    auto* debugPage = Named(new QWidget(pgcResult), "tsDebug");
    auto* dl = new QVBoxLayout(debugPage);
    embdwbTemp = Named(new QPlainTextEdit(debugPage), "embdwbTemp");
    embdwbTemp->setReadOnly(true);
    embdwbTemp->setVisible(false);
    dl->addWidget(embdwbTemp);
    // The debug tab and its text box stay hidden; the bucket sync still writes page source into
    // embdwbTemp.
    const int debugIndex = pgcResult->addTab(debugPage, QStringLiteral("DEBUG"));
    pgcResult->setTabVisible(debugIndex, false);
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
    // The interval runs from 1 to 1500 minutes and starts at 10; each change reaches the scheduler
    // through the controller.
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
    btnAlertChannels = Named(new QPushButton(QStringLiteral("提醒通道…"), panel), "btnAlertChannels");
    row->addWidget(btnAlertChannels);
    bsknchckrdbxAutoStartSystem =
        Named(new QCheckBox(QStringLiteral("开机自动启动"), panel), "bsknchckrdbxAutoStartSystem");
    row->addWidget(bsknchckrdbxAutoStartSystem);
    return panel;
}

// enabled is true when idle: the run controls follow it and Stop gets the opposite, so Stop is
// usable only while the others are disabled.
void TSearchPage::SetRunControls(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnStart, chkSearchAll, chkAllWangWang, btnAddKey, btnDelKey, cbbMaxPage, cbbKeyWord,
             cbbWangWang, cbbSearchCategory, cbbSearchType, cbbLoc}) {
        w->setEnabled(enabled);
    }
    btnStop->setEnabled(!enabled);
}

} // namespace sorvex
