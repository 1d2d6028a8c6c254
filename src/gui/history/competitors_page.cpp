/*
 * Shows the competitor view of one keyword over a span of days. ShowKeyword and SetDays update the
 * query and call Reload, which recomputes the date span, asks the bound context's store for the
 * view and passes it to Fill. Fill writes the summary label, the shop table, the two move tables
 * and the lead line, then has DrawChart rebuild the rank chart from the same view. Bind must come
 * before any load, since without a context Reload leaves the view empty. Both exports read the
 * view that Reload produced last.
 */
#include "gui/history/competitors_page.h"

#include "core/history/history_dates.h"
#include "core/history/shelf_json.h"
#include "core/support/text.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHeaderView>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <memory>
#include <ostream>

namespace sorvex {
namespace {

// The spans the day box offers, in its item order: an item's index is used directly as an index
// into this array, so the box items and this list must stay aligned.
constexpr int kDayChoices[] = {7, 30, 90};

// The share is a fraction: 0.125 becomes "12.5%", with one decimal.
QString Percent(double share) {
    return QString::number(share * 100, 'f', 1) + QLatin1Char('%');
}

// A rank of 0 or below is shown as "未出现".
QString RankText(std::int32_t rank) {
    return rank > 0 ? QString::number(rank) : QStringLiteral("未出现");
}

// Reports only values present in both runs that differ. Prices are divided by 100 and shown with
// two decimals, so PrevPrice 1999 and Price 1899 give "价格19.99→18.99". The result is an empty
// string when nothing changed.
QString Change(const TShelfMove& m) {
    QStringList parts;
    if (m.PrevPrice && m.Price && *m.PrevPrice != *m.Price) {
        parts << QStringLiteral("价格%1→%2").arg(*m.PrevPrice / 100.0, 0, 'f', 2).arg(*m.Price / 100.0, 0, 'f', 2);
    }
    if (m.PrevSales && m.Sales && *m.PrevSales != *m.Sales)
        parts << QStringLiteral("销量%1→%2").arg(*m.PrevSales).arg(*m.Sales);
    return parts.join(QStringLiteral("，"));
}

// Replaces the whole table: clear() drops the items and the headers, the column count follows the
// titles, and each row's strings fill cells from the left. Columns are then sized to their
// content.
void SetRows(QTableWidget* table, const QStringList& titles, const std::vector<QStringList>& rows) {
    table->clear();
    table->setColumnCount(static_cast<int>(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
    table->resizeColumnsToContents();
}

// One row per move: the title, or the good id when the title is empty, then the shop, the previous
// rank, the current rank and the change text.
std::vector<QStringList> MoveRows(const std::vector<TShelfMove>& moves) {
    std::vector<QStringList> rows;
    for (const auto& m : moves) {
        rows.push_back({Q(m.Title.empty() ? m.GoodId : m.Title), Q(m.Shop), RankText(m.PrevRank),
                        RankText(m.Rank), Change(m)});
    }
    return rows;
}

// Rebuilds the stored time from its calendar parts as a local QDateTime and returns epoch
// milliseconds. The axis range and every chart point use this conversion, so they agree.
qint64 Millis(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec))
        .toMSecsSinceEpoch();
}

} // namespace

TCompetitorsPage::TCompetitorsPage(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // Index 1 is 30 days, matching days_'s initial value. It is set before the signal is
    // connected, so it triggers no reload.
    cbbCompetitorDays->setCurrentIndex(1);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chartView = Named(new QChartView(chart, competitorsChartHost), "competitorsChart");
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumWidth(360);
    competitorsChartLayout->addWidget(chartView);
    // The first pane gets three parts of any extra space for every two parts the second pane gets.
    competitorsSplit->setStretchFactor(0, 3);
    competitorsSplit->setStretchFactor(1, 2);
    lblCompetitorsEmpty->hide();
    // The exports stay disabled until Fill finds shops to export.
    btnCompetitorsPng->setEnabled(false);
    btnCompetitorsCsv->setEnabled(false);

    // An index of -1 (a cleared box) or one past the three choices changes nothing.
    connect(cbbCompetitorDays, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(kDayChoices))) SetDays(kDayChoices[index]);
    });
    connect(btnCompetitorsRefresh, &QPushButton::clicked, this, [this] { Reload(); });
    connect(btnCompetitorsPng, &QPushButton::clicked, this, [this] { ExportClicked(true); });
    connect(btnCompetitorsCsv, &QPushButton::clicked, this, [this] { ExportClicked(false); });
}

TCompetitorsPage::~TCompetitorsPage() = default;

// Only the pointer is kept, so the context must outlive the page; Reload and ExportClicked check
// it for null.
void TCompetitorsPage::Bind(TMainContext& ctx) {
    ctx_ = &ctx;
}

void TCompetitorsPage::ShowKeyword(const std::string& userName, const std::string& keyWord,
                                   int searchType) {
    query_.UserName = userName;
    query_.KeyWord = keyWord;
    // A negative search type is stored as 0.
    query_.SearchType = std::max(0, searchType);
    Reload();
}

void TCompetitorsPage::SetDays(int days) {
    days_ = days;
    // Only a day count listed in kDayChoices moves the box; any other count still sets the span
    // while the box keeps its old item. Signals are blocked so the index change does not re-enter
    // SetDays through the connected lambda and reload twice.
    const auto* at = std::find(std::begin(kDayChoices), std::end(kDayChoices), days);
    if (at != std::end(kDayChoices)) {
        cbbCompetitorDays->blockSignals(true);
        cbbCompetitorDays->setCurrentIndex(static_cast<int>(at - std::begin(kDayChoices)));
        cbbCompetitorDays->blockSignals(false);
    }
    Reload();
}

void TCompetitorsPage::Reload() {
    // The span is half-open, with To being tomorrow. With days_ 30 and today as day N, From is
    // N-29, so exactly the 30 days N-29 through N are covered.
    query_.To = TodayDate() + 1;
    query_.From = query_.To - days_;
    // The view is cleared first, so a missing context or store, or an empty keyword, shows an
    // empty page rather than the previous keyword's view.
    view_ = {};
    if (ctx_ != nullptr && ctx_->Store && !query_.KeyWord.empty()) {
        RunGuarded(this, [&] { view_ = LoadCompetitors(ctx_->Store->Analysis(), query_); });
    }
    Fill();
}

void TCompetitorsPage::Fill() {
    const bool chosen = !query_.KeyWord.empty();
    // The end date shown is To - 1 because To is exclusive. An empty seller reads as "全部".
    lblCompetitorsTarget->setText(
        chosen ? QStringLiteral("关键字：%1  旺旺：%2  %3 至 %4，%5次完整搜索")
                     .arg(Q(query_.KeyWord), view_.Seller.empty() ? QStringLiteral("全部") : Q(view_.Seller),
                          Q(DateToText(query_.From)), Q(DateToText(query_.To - 1)))
                     .arg(view_.Runs.size())
               : QStringLiteral("请先选择关键字"));
    // The empty notice appears only when a keyword is chosen and no shop was found. With no
    // keyword the split stays visible and the target label asks for a keyword instead.
    const bool empty = chosen && view_.Shops.empty();
    lblCompetitorsEmpty->setText(QStringLiteral("这段时间没有记下同行的排名（需要完整的搜索）"));
    lblCompetitorsEmpty->setVisible(empty);
    competitorsSplit->setVisible(!empty);
    btnCompetitorsPng->setEnabled(!view_.Shops.empty());
    btnCompetitorsCsv->setEnabled(!view_.Shops.empty());

    std::vector<QStringList> rows;
    for (const auto& c : view_.Shops) {
        // The change is in percentage points. A share of 0.20 before and 0.25 now gives "+5.0", a
        // fall gives "-3.0" through the number's own sign, no change gives "+0.0", and a shop with
        // no previous share gets "新".
        const QString change =
            c.PrevPage1Share ? (c.Page1Share >= *c.PrevPage1Share ? QStringLiteral("+") : QString()) +
                                   QString::number((c.Page1Share - *c.PrevPage1Share) * 100, 'f', 1)
                             : QStringLiteral("新");
        rows.push_back({Q(c.Shop) + (c.Own ? QStringLiteral("（本店）") : QString()),
                        QString::number(c.GoodsShown), QString::number(c.BestRank),
                        QString::number(c.AverageRank, 'f', 1), Percent(c.Page1Share), change});
    }
    SetRows(tblCompetitors,
            {QStringLiteral("店铺"), QStringLiteral("展现宝贝"), QStringLiteral("最好排名"),
             QStringLiteral("平均排名"), QStringLiteral("首页占比"), QStringLiteral("较上期(百分点)")},
            rows);
    const QStringList moveTitles = {QStringLiteral("宝贝"), QStringLiteral("店铺"),
                                    QStringLiteral("上次排名"), QStringLiteral("本次排名"),
                                    QStringLiteral("变化")};
    SetRows(tblPassed, moveTitles, MoveRows(view_.PassedOwn));
    SetRows(tblNewOnPage1, moveTitles, MoveRows(view_.NewOnPage1));

    QString leads;
    // Only the last lead and the last swap are described. The swap's time is its run's start text
    // cut to 16 characters, so swap.Run must index into view_.Runs.
    if (!view_.Leads.empty()) {
        const auto& last = view_.Leads.back();
        leads = QStringLiteral("本店领先的宝贝：%1（第%2名）").arg(Q(last.Title.empty() ? last.GoodId : last.Title)).arg(last.Rank);
        if (view_.LeadSwaps.empty()) {
            leads += QStringLiteral("，这段时间没有换过");
        } else {
            const auto& swap = view_.LeadSwaps.back();
            leads += QStringLiteral("，共换过%1次，最近一次在%2")
                         .arg(view_.LeadSwaps.size())
                         .arg(Q(DateTimeToText(view_.Runs[swap.Run].StartTime).substr(0, 16)));
        }
    }
    lblOwnLeads->setText(leads);
    lblOwnLeads->setVisible(!leads.isEmpty());
    DrawChart();
}

void TCompetitorsPage::DrawChart() {
    // Series and axes from the previous draw are removed first. removeAxis hands each axis back to
    // the caller, so it is deleted here; otherwise every redraw would keep the old axes alive.
    QChart* chart = chartView->chart();
    chart->removeAllSeries();
    for (auto* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(query_.KeyWord.empty() ? QString()
                                           : QStringLiteral("前五名同行与本店的最好排名"));
    // With no runs the chart shows only its title.
    if (view_.Runs.empty()) return;
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("MM-dd"));
    time->setTickCount(6);
    // The upper end is one millisecond past the last run, so a single run still gives a non-empty
    // time range.
    time->setRange(QDateTime::fromMSecsSinceEpoch(Millis(view_.Runs.front().StartTime)),
                   QDateTime::fromMSecsSinceEpoch(Millis(view_.Runs.back().StartTime) + 1));
    auto* rank = new QValueAxis;
    // The axis is reversed so rank 1 sits at the top.
    rank->setReverse(true);
    rank->setLabelFormat(QStringLiteral("%d"));
    rank->setTitleText(QStringLiteral("排名"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(rank, Qt::AlignLeft);
    // Starting at 1 gives the axis a range of 1 to 2 even when no point has a rank.
    std::int32_t worst = 1;
    for (const auto& s : view_.Series) {
        auto* line = new QLineSeries;
        line->setName(Q(s.Shop) + (s.Own ? QStringLiteral("（本店）") : QString()));
        // Entry i of BestRank belongs to view_.Runs[i], so it must not be longer than Runs. Runs
        // where the shop had no rank add no point, and the line joins across them.
        for (std::size_t i = 0; i < s.BestRank.size(); ++i) {
            if (!s.BestRank[i]) continue;
            line->append(static_cast<qreal>(Millis(view_.Runs[i].StartTime)), *s.BestRank[i]);
            worst = std::max(worst, *s.BestRank[i]);
        }
        // Point markers are drawn only for fewer than 60 runs, where they stay distinguishable.
        line->setPointsVisible(s.BestRank.size() < 60);
        if (s.Own) {
            QPen pen = line->pen();
            pen.setWidth(3);
            line->setPen(pen);
        }
        chart->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(rank);
    }
    // One rank of headroom past the worst rank: a worst of 12 gives an axis from 1 to 13.
    rank->setRange(1, worst + 1);
}

bool TCompetitorsPage::ExportPng(const QString& path) {
    // grab() renders the view as it currently looks, and save() returns false when the file cannot
    // be written.
    return chartView->grab().save(Q(WithExtension(S(path), "png")), "PNG");
}

bool TCompetitorsPage::ExportCsv(const QString& path) {
    // The shops are copied into a shared vector, so the writer's callback reads a fixed copy for
    // the whole export, as RunCsvExport requires.
    auto shops = std::make_shared<const std::vector<TCompetitor>>(view_.Shops);
    return RunCsvExport(this, WithExtension(S(path), "csv"), CompetitorTitles(), shops->size(),
                        [shops](std::ostream& out, std::size_t first, std::size_t count) {
                            for (std::size_t i = first; i < first + count; ++i)
                                out << CompetitorCsvLine((*shops)[i]);
                        }) == ExportOutcome::Written;
}

void TCompetitorsPage::ExportClicked(bool png) {
    const QString filter = png ? QStringLiteral("PNG 图片 (*.png)") : QStringLiteral("CSV 文件 (*.csv)");
    // AskExportPath replaces the file dialog when it is set; an empty path means the choice was
    // abandoned, and nothing happens.
    QString path = AskExportPath ? AskExportPath(filter)
                                 : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty()) return;
    // The extension is added here, so the error and status texts show the final file name.
    path = Q(WithExtension(S(path), png ? "png" : "csv"));
    if (!(png ? ExportPng(path) : ExportCsv(path))) {
        ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
        return;
    }
    // A PNG export reports a prefix followed by the path; a CSV export reports ExportedText with
    // the number of shops.
    if (ctx_ != nullptr && ctx_->PostStatus)
        ctx_->PostStatus(S((png ? QStringLiteral("已导出图片到 ") : ExportedText(view_.Shops.size(), path)) +
                           (png ? path : QString())), false);
}

} // namespace sorvex
