/*
 * Drives the ad panels. The constructor builds one fetcher from the settings, gives its page and
 * byte loaders to both web views, and wires the rotation timer, the picture's click and a click
 * filter on the link label. InitBottomAds fills AdList from the settings and starts the timer at
 * ten seconds. Each tick picks an entry through AdTick, shows its title, hint and colour on the
 * label and, when the tick asks, reloads the panels. LoadAdPanels puts the web page in front only
 * when its address answers and loads; otherwise the picture stays in front.
 */
#include "gui/maker/ad_panels.h"

#include "gui/maker/ad_strip.h"
#include "gui/maker/help_page.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/shell_open.h"
#include "gui/maker/web_view.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cstdlib>

namespace sorvex {
namespace {

// Rotation period once InitBottomAds runs. The constructor gives the timer 5000 ms but does not
// start it.
constexpr int kChangeAdMs = 10000;
// Timeouts in milliseconds: the ad list below, and every page or byte fetch made by the web views.
constexpr int kAdListTimeoutMs = 2000;
constexpr int kAdPageTimeoutMs = 5000;

} // namespace

TAdPanels::TAdPanels(TMainContext& ctx, TAdStrip& strip, QLabel& link, THelpPage& help,
                     QObject* parent)
    : QObject(parent), ctx_(ctx), strip_(strip), link_(link), help_(help) {
    fetcher_ =
        std::make_unique<Fetcher>(*this, noCookies_, FetcherOptions::FromSettings(ctx_.Config));
    // Default draw for AdTick, 0..999. It is replaceable, and when it is cleared the tick draws 0.
    Random = [] { return std::rand() % 1000; };
    tmrChangeAd = new QTimer(this);
    tmrChangeAd->setObjectName(QStringLiteral("tmrChangeAd"));
    tmrChangeAd->setInterval(5000);
    connect(tmrChangeAd, &QTimer::timeout, this, &TAdPanels::tmrChangeAdTimer);
    connect(strip_.imgAD, &TAdPicture::clicked, this, &TAdPanels::imgADClick);
    // Both web views fetch through this single fetcher, so they use its settings and its empty
    // cookie store.
    auto loadPage = [this](const std::string& url) {
        return fetcher_->FetchWithRetry(url, {}, kAdPageTimeoutMs);
    };
    auto loadBytes = [this](const std::string& url) {
        return fetcher_->FetchBytes(url, kAdPageTimeoutMs);
    };
    strip_.embdwb1->LoadPage = loadPage;
    strip_.embdwb1->LoadBytes = loadBytes;
    help_.embdwbHelp->LoadPage = loadPage;
    help_.embdwbHelp->LoadBytes = loadBytes;
    link_.setCursor(Qt::PointingHandCursor);
    // The label has no click signal of its own, so eventFilter turns a left release on it into
    // opening LinkUrl.
    link_.installEventFilter(this);
}

TAdPanels::~TAdPanels() = default;

// Handles pending events other than user input. A timer tick handled here can call LoadAdPanels
// again, and loading_ turns that call away.
void TAdPanels::pump() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAdPanels::InitBottomAds() {
    sorvex::InitBottomAds(AdList, ctx_.Config);
    tmrChangeAd->setInterval(kChangeAdMs);
    tmrChangeAd->start();
}

void TAdPanels::LoadAdPanels() {
    if (loading_) return; // a tick while the panels load waits for the next
    loading_ = true;
    const std::string page = MakerAddress(ctx_.Config.AdPageUrl);
    // An empty address, or one that does not answer, leaves the built-in picture in front.
    if (!page.empty() && fetcher_->UrlAnswers(page)) {
        if (strip_.embdwb1->Navigate(QString::fromStdString(page))) {
            embdwb1NavigateComplete2();
        } else {
            embdwb1NavigateError();
        }
    } else {
        strip_.ShowPicture();
    }
    const std::string list = MakerAddress(ctx_.Config.AdListUrl);
    // The list is parsed only when its address answers. Otherwise AdList keeps its earlier
    // entries.
    if (!list.empty() && fetcher_->UrlAnswers(list)) {
        ParseAdList(AdList, fetcher_->FetchWithRetry(list, {}, kAdListTimeoutMs));
    }
    loading_ = false;
}

void TAdPanels::embdwb1NavigateComplete2() {
    if (WebAdFailed) {
        strip_.ShowPicture();
    } else {
        strip_.ShowWeb();
    }
}

void TAdPanels::embdwb1NavigateError() {
    strip_.ShowPicture();
    // Once this flag is set, embdwb1NavigateComplete2 keeps the picture in front even after a
    // later load succeeds.
    WebAdFailed = true;
    strip_.embdwb1->setVisible(false);
}

void TAdPanels::tmrChangeAdTimer() {
    const TAdTick tick = AdTick(AdList, AdTicks, Random ? Random() : 0);
    // The item is taken by AdTick's index without a bounds check here.
    const TBottomAdInfo& ad = AdList.Items[static_cast<std::size_t>(tick.Index)];
    LinkUrl = QString::fromStdString(ad.Url);
    link_.setText(QString::fromStdString(ad.Title));
    link_.setToolTip(QString::fromStdString(ad.Hint));
    QColor colour(QString::fromStdString(ad.Color));
    // A colour that is empty or that QColor cannot parse becomes black. For example "red" stays
    // red, while "" or "zzz" gives black.
    if (ad.Color.empty() || !colour.isValid()) colour = Qt::black;
    link_.setStyleSheet(
        QStringLiteral("color: %1; text-decoration: underline;").arg(colour.name()));
    if (tick.Reload) LoadAdPanels();
}

void TAdPanels::imgADClick() {
    // With no click address configured, a click on the picture does nothing.
    if (!ctx_.Config.AdClickUrl.empty()) ShellOpen(ctx_.Config.AdClickUrl);
}

void TAdPanels::tsHelpShow() {
    help_.tsHelpShow(ctx_.Config.HelpUrl);
}

bool TAdPanels::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the label with an address set is consumed. Every other event
    // goes on to QObject's filter.
    if (watched == &link_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !LinkUrl.isEmpty()) {
        ShellOpen(LinkUrl.toStdString());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorvex
