/*
 * Wires keyword alerts into a search run. It builds an AlertSender whose failures are logged and
 * shown on the status line, and a KeywordAlerts over the store, that sender, the configured
 * channels and the rules from the settings. That KeywordAlerts becomes the run's keyword observer.
 * The button opens the channels dialog, and an accepted list replaces both the configuration's
 * channels and those of the alerts.
 */
#include "gui/search/alert_controller.h"

#include "core/alerts/alert_sender.h"
#include "core/alerts/keyword_alerts.h"
#include "core/search/search_run.h"
#include "core/support/log.h"
#include "gui/search/alert_channels_dialog.h"
#include "gui/widgets/main_context.h"

#include <QPushButton>

namespace sorvex {

TAlertController::TAlertController(TMainContext& ctx, SearchRun& run, QPushButton& button,
                                   QWidget& window, StatusFn status)
    : ctx_(ctx), window_(window), status_(std::move(status)) {
    // Failures arrive on the sender's thread; the status line is the window's. The sender
    // is ended before this object goes, so `this` outlives every call.
    sender_ = std::make_unique<AlertSender>([this](const std::string& message) {
        LogWarn(message);
        QMetaObject::invokeMethod(
            this, [this, message] { status_(message, true); }, Qt::QueuedConnection);
    });
    alerts_ = std::make_unique<KeywordAlerts>(*ctx_.Store, *sender_, ctx_.Config.AlertChannels,
                                              TAlertRules::FromSettings(ctx_.Config));
    // The run gets a plain pointer; alerts_ is owned here and lives as long as this controller.
    run.SetKeywordObserver(alerts_.get());
    connect(&button, &QPushButton::clicked, this, &TAlertController::ShowChannelsDialog);
}

TAlertController::~TAlertController() = default;

void TAlertController::ShowChannelsDialog() {
    TAlertChannelsDialog dialog(ctx_.ProgramDir, ctx_.Config.AlertChannels, &window_);
    // A cancelled dialog leaves both copies of the channels unchanged.
    if (dialog.exec() != QDialog::Accepted) return;
    ctx_.Config.AlertChannels = dialog.Channels();
    alerts_->SetChannels(dialog.Channels());
}

} // namespace sorvex
