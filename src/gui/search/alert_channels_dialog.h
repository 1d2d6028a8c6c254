// The alert channels of sorvex.ini: a list, add and remove, the kind, address and secret
// of the one chosen, and "发送测试消息" with the robot's answer. The messages and the
// requests are core's; this only edits the list and saves it.
#pragma once

#include "core/platform/alert_channel.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class AlertChannelsDialog;
}

namespace sorvex {

struct TAlertSendResult;

class TAlertChannelsDialog final : public QDialog {
    Q_OBJECT
public:
    TAlertChannelsDialog(std::string programDir, std::vector<TAlertChannel> channels,
                         QWidget* parent = nullptr);
    ~TAlertChannelsDialog() override;

    // The channels as saved (numbered from 1), after the dialog was accepted.
    const std::vector<TAlertChannel>& Channels() const { return channels_; }

signals:
    // The test message's answer is on screen.
    void TestAnswered();

private:
    void ShowList();
    void ShowChannel(int row);
    void StoreEdits();
    void Add();
    void Remove();
    void SendTest();
    void ShowTestAnswer(const TAlertSendResult& result);
    void Save();

    // The window's sender of test messages (one for every opening of the dialog).
    static constexpr const char* kTestSenderName = "alertTestSender";

    std::unique_ptr<Ui::AlertChannelsDialog> ui_;
    std::string programDir_;
    std::vector<TAlertChannel> channels_;
    int current_ = -1;
    bool showing_ = false; // filling the form: its change signals are not edits
};

} // namespace sorvex
