// The alert channels in the window: the search run's keyword observer that posts alerts,
// the sender's failures in the status line, and the channels dialog behind its button.
// Its owner keeps it while the run lives (the run holds its observer).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QPushButton;
class QWidget;

namespace sorvex {

class AlertSender;
class KeywordAlerts;
class SearchRun;
struct TMainContext;

class TAlertController final : public QObject {
    Q_OBJECT
public:
    using StatusFn = std::function<void(const std::string& text, bool isError)>;
    TAlertController(TMainContext& ctx, SearchRun& run, QPushButton& button, QWidget& window,
                     StatusFn status);
    ~TAlertController() override;

    // The channels dialog; saving it takes effect from the next keyword on.
    void ShowChannelsDialog();

private:
    TMainContext& ctx_;
    QWidget& window_;
    StatusFn status_;
    std::unique_ptr<AlertSender> sender_;
    std::unique_ptr<KeywordAlerts> alerts_;
};

} // namespace sorvex
