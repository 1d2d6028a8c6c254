// The maker's panels of the main window: the ad strip (web page or built-in picture), the
// rotating status-bar link fed by the ad list, and the help tab's page. Every address comes
// from [Maker] in sorvex.ini; an empty one is never requested.
#pragma once

#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/support/run_host.h"
#include "core/update/ad_list.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace sorvex {

class TAdStrip;
class THelpPage;
struct TMainContext;

class TAdPanels : public QObject, public RunHost {
    Q_OBJECT
public:
    TAdPanels(TMainContext& ctx, TAdStrip& strip, QLabel& link, THelpPage& help,
              QObject* parent = nullptr);
    ~TAdPanels() override;

    void InitBottomAds();
    void LoadAdPanels();
    void tmrChangeAdTimer();
    void imgADClick();
    void tsHelpShow();

    QTimer* tmrChangeAd = nullptr;
    TBottomAdList AdList;
    unsigned AdTicks = 0;
    bool WebAdFailed = false;    // embdwb1's tag: once set, the picture stays for this run
    std::function<int()> Random; // 0..999
    QString LinkUrl;             // the address of the entry lblAdLink1 shows

    void pump() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void embdwb1NavigateComplete2();
    void embdwb1NavigateError();

    TMainContext& ctx_;
    TAdStrip& strip_;
    QLabel& link_;
    THelpPage& help_;
    NoBrowserCookies noCookies_;
    std::unique_ptr<Fetcher> fetcher_;
    bool loading_ = false;
};

} // namespace sorvex
