/*
 * Edits a copy of the alert channels. The list widget shows one numbered line per channel, and the
 * form below it shows the chosen one. Edits flow from the form into channels_ through StoreEdits
 * whenever the row, the kind or an edit field changes, and ShowList rebuilds the list. showing_
 * marks the times when the dialog fills its own widgets, so their change signals are not taken for
 * edits. A test message runs on a TOffThread owned by the parent window, and Save checks that
 * every channel has an address before writing them through SaveAlertChannels.
 */
#include "gui/search/alert_channels_dialog.h"

#include "core/alerts/alert_sender.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/off_thread.h"

#include "ui_alert_channels_dialog.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace sorvex {
namespace {

// Local UTF-8 conversions; S also trims the spaces around what was typed.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.trimmed().toUtf8().toStdString();
}

} // namespace

TAlertChannelsDialog::TAlertChannelsDialog(std::string programDir,
                                           std::vector<TAlertChannel> channels, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AlertChannelsDialog>()),
      programDir_(std::move(programDir)), channels_(std::move(channels)) {
    ui_->setupUi(this);
    ui_->buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存"));
    ui_->buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The edits of the row being left are stored first, because StoreEdits writes to current_,
    // which ShowChannel then moves to the new row.
    connect(ui_->lstChannels, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_) return; // the list being refilled
        StoreEdits();
        ShowChannel(row);
    });
    // A kind change is stored at once and the list redrawn, because each line names its kind.
    connect(ui_->cbbKind, &QComboBox::currentIndexChanged, this, [this] {
        if (showing_) return;
        StoreEdits();
        ShowList();
    });
    // The address is stored when editing ends, so the line's host follows it.
    connect(ui_->edtUrl, &QLineEdit::editingFinished, this, [this] {
        StoreEdits();
        ShowList();
    });
    connect(ui_->edtSecret, &QLineEdit::editingFinished, this, [this] { StoreEdits(); });
    connect(ui_->btnAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(ui_->btnRemove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(ui_->btnTest, &QPushButton::clicked, this, [this] { SendTest(); });
    connect(ui_->buttons, &QDialogButtonBox::accepted, this, [this] { Save(); });
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first channel is chosen when there is one; otherwise the form shows an empty, disabled
    // channel.
    current_ = channels_.empty() ? -1 : 0;
    ShowList();
    ShowChannel(current_);
}

TAlertChannelsDialog::~TAlertChannelsDialog() = default;

void TAlertChannelsDialog::ShowList() {
    // The flag is restored rather than cleared, so a caller that had already set it keeps it.
    const bool wasShowing = showing_;
    showing_ = true;
    // clear() sends currentRowChanged, which the flag makes the row lambda ignore; the saved row
    // is chosen again after refilling.
    const int row = current_;
    ui_->lstChannels->clear();
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const auto& c = channels_[i];
        // The host only: the rest of the address is the robot's access token.
        const std::string host = UrlHost(c.Url);
        ui_->lstChannels->addItem(
            QStringLiteral("%1. %2  %3")
                .arg(i + 1)
                .arg(ui_->cbbKind->itemText(static_cast<int>(c.Kind)))
                .arg(host.empty() ? QStringLiteral("（未填地址）") : Q(host)));
    }
    // For example, with current_ at 2 the refilled list chooses row 2 again; with -1 no row is
    // chosen.
    ui_->lstChannels->setCurrentRow(row);
    showing_ = wasShowing;
}

void TAlertChannelsDialog::ShowChannel(int row) {
    // Setting the widgets below sends their change signals, and the flag keeps StoreEdits and the
    // lambdas from reading them back as edits.
    showing_ = true;
    current_ = row;
    const bool valid = row >= 0 && row < static_cast<int>(channels_.size());
    // A row outside the list shows a default channel with every field disabled.
    const TAlertChannel channel =
        valid ? channels_[static_cast<std::size_t>(row)] : TAlertChannel{};
    ui_->cbbKind->setCurrentIndex(static_cast<int>(channel.Kind));
    ui_->edtUrl->setText(Q(channel.Url));
    ui_->edtSecret->setText(Q(channel.Secret));
    ui_->lblAnswer->clear();
    for (QWidget* w : {static_cast<QWidget*>(ui_->cbbKind), static_cast<QWidget*>(ui_->edtUrl),
                       static_cast<QWidget*>(ui_->edtSecret), static_cast<QWidget*>(ui_->btnTest),
                       static_cast<QWidget*>(ui_->btnRemove)}) {
        w->setEnabled(valid);
    }
    // The secret field is enabled only when the kind satisfies AlertKindSigns.
    ui_->edtSecret->setEnabled(valid && AlertKindSigns(channel.Kind));
    showing_ = false;
}

void TAlertChannelsDialog::StoreEdits() {
    // Nothing is stored while the form is being filled or when no channel is chosen.
    if (showing_ || current_ < 0 || current_ >= static_cast<int>(channels_.size())) return;
    auto& c = channels_[static_cast<std::size_t>(current_)];
    // The combo index is taken as the kind's value, the reverse of ShowList.
    c.Kind = static_cast<AlertKind>(ui_->cbbKind->currentIndex());
    c.Url = S(ui_->edtUrl->text());
    // Only the signed kinds keep a secret.
    c.Secret = AlertKindSigns(c.Kind) ? S(ui_->edtSecret->text()) : std::string();
    // The secret field follows the newly chosen kind at once.
    ui_->edtSecret->setEnabled(AlertKindSigns(c.Kind));
}

void TAlertChannelsDialog::Add() {
    // The current channel's edits are stored before a new empty channel is appended and chosen.
    StoreEdits();
    channels_.push_back({});
    current_ = static_cast<int>(channels_.size()) - 1;
    ShowList();
    ShowChannel(current_);
    ui_->edtUrl->setFocus();
}

void TAlertChannelsDialog::Remove() {
    if (current_ < 0 || current_ >= static_cast<int>(channels_.size())) return;
    channels_.erase(channels_.begin() + current_);
    // The choice keeps its index or moves to the new last channel. For example, removing index 2
    // of 3 leaves 2 channels with index 1 chosen; removing the only channel leaves -1.
    current_ = std::min(current_, static_cast<int>(channels_.size()) - 1);
    ShowList();
    ShowChannel(current_);
}

void TAlertChannelsDialog::SendTest() {
    StoreEdits();
    if (current_ < 0 || current_ >= static_cast<int>(channels_.size())) return;
    // The channel is copied, so the thread works on its own value while the list may change.
    const TAlertChannel channel = channels_[static_cast<std::size_t>(current_)];
    if (channel.Url.empty()) {
        ui_->lblAnswer->setText(QStringLiteral("请先填写地址。"));
        return;
    }
    // The test button stays disabled until the answer comes back.
    ui_->btnTest->setEnabled(false);
    ui_->lblAnswer->setText(QStringLiteral("正在发送……"));
    // Off the window's thread: a robot that does not answer must not freeze the dialog. The
    // sender belongs to the window, so that closing the dialog never waits for the robot;
    // an answer for a dialog already closed finds nobody.
    QObject* owner = parentWidget() != nullptr ? static_cast<QObject*>(parentWidget()) : this;
    // There is one sender per owner: it is found by its object name and created on first use.
    auto* sender = owner->findChild<TOffThread*>(kTestSenderName, Qt::FindDirectChildrenOnly);
    if (sender == nullptr) {
        sender = new TOffThread(owner);
        sender->setObjectName(kTestSenderName);
    }
    sender->Start<TAlertSendResult>(
        [channel](const std::atomic<bool>&, const TOffThread::Post&) {
            // The flag and post arguments are not used; the thread's result is SendTestAlert's
            // answer.
            return SendTestAlert(channel);
        },
        [dialog = QPointer<TAlertChannelsDialog>(this)](TAlertSendResult result,
                                                        std::exception_ptr) {
            // The QPointer is null once the dialog is gone, and the answer is then dropped; the
            // exception argument is not read.
            if (dialog) dialog->ShowTestAnswer(result);
        });
}

void TAlertChannelsDialog::ShowTestAnswer(const TAlertSendResult& result) {
    const QString answer =
        result.Answer.empty() ? QString() : QStringLiteral("\n机器人回答：") + Q(result.Answer);
    ui_->lblAnswer->setText(result.Ok ? QStringLiteral("发送成功。") + answer
                                      : Q(AlertFailureText(result)) + answer);
    // The test button comes back only while a channel is chosen.
    ui_->btnTest->setEnabled(current_ >= 0);
    emit TestAnswered();
}

void TAlertChannelsDialog::Save() {
    StoreEdits();
    // The first channel without an address is selected and named by its 1-based number, and
    // nothing is saved.
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].Url.empty()) {
            ui_->lstChannels->setCurrentRow(static_cast<int>(i));
            ui_->lblAnswer->setText(QStringLiteral("第%1个通道没有地址。").arg(i + 1));
            return;
        }
    }
    // A failed write leaves the dialog open with the edits still in it.
    if (!SaveAlertChannels(programDir_, channels_)) {
        ShowErrorBox(this, QStringLiteral("无法保存 sorvex.ini。"));
        return;
    }
    accept();
}

} // namespace sorvex
