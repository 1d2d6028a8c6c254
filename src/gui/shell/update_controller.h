// The window's side of the update check: StartUpdate, the notifications handled on the
// window's thread, the restart question and the swap into the new program.
#pragma once

#include "core/update/updater.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace sorvex {

class TOffThread;
struct TMainContext;

// What "检查更新" says when no update address is set (sorvex.ini or AutoPatch.ini).
inline constexpr const char* kNoUpdateAddressText = "未设置更新地址，无法检查更新。";

class TUpdateController : public QObject {
    Q_OBJECT
public:
    TUpdateController(TMainContext& ctx, QWidget& window, QObject* parent = nullptr);
    ~TUpdateController() override;

    // What StartUpdate did.
    enum class Start { Started, AlreadyRunning, NotAllowed, NoAddress };
    // At start and from "检查更新": does nothing while a check runs or when no update
    // address is configured (silently: the button's click says so).
    Start StartUpdate();
    // "检查更新": as StartUpdate, telling the seller when there is nothing to ask.
    void btnCheckUpdateClick();
    bool Updating() const { return updating_; }

    // The running program file's name in the program directory (tests set another).
    QString ProgramName;
    // After "是": puts the new program in place and starts it (tests replace this).
    std::function<void()> Restart;

signals:
    // Every notification, after the window handled it (for observers such as tests).
    void Notified(quint32 code, qint64 value, const QString& text);

private:
    void UpdateNotify(const UpdateNotice& notice);
    void UpdateFinished(std::uint32_t result);
    void RestartProgram();

    TMainContext& ctx_;
    QWidget& window_;
    bool updating_ = false;
    TOffThread* checker_;
};

} // namespace sorvex
