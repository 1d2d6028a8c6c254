#include "gui/shell/update_controller.h"

#include "core/support/run_host.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/off_thread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace sorvex {

TUpdateController::TUpdateController(TMainContext& ctx, QWidget& window, QObject* parent)
    : QObject(parent), ctx_(ctx), window_(window), checker_(new TOffThread(this)) {
    ProgramName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    Restart = [this] { RestartProgram(); };
}

TUpdateController::~TUpdateController() {
    // The check ends at its next file; nothing it posted runs after this.
    checker_->StopAndWait();
}

TUpdateController::Start TUpdateController::StartUpdate() {
    if (updating_) return Start::AlreadyRunning;
    const std::string dir = ctx_.ProgramDir;
    if (!UpdatesAllowed(dir)) return Start::NotAllowed;
    const std::string program = ProgramName.toStdString();
    TUpdateJob job;
    job.ProgramDir = dir;
    job.ProgramName = program;
    job.ListUrl = PrepareUpdate(dir, program, ctx_.Config);
    job.PublicKeyHex = ctx_.Config.UpdateKey;
    job.CaFile = ctx_.Config.CaFilePath();
    if (job.ListUrl.empty()) return Start::NoAddress;
    updating_ = true;
    // The check runs on its own thread; each notification is handled on the window's
    // thread, in the order it was sent. The stop flag ends the check at its next file.
    checker_->Start<std::uint32_t>(
        [this, job](const std::atomic<bool>& stop, const TOffThread::Post& post) {
            NullRunHost host;
            return RunUpdateCheck(
                job, host,
                [this, &post](const UpdateNotice& notice) {
                    post([this, notice] { UpdateNotify(notice); });
                },
                &stop);
        },
        [this](std::uint32_t, std::exception_ptr error) {
            // The result came as the last notification; a check that broke off says why.
            if (!error) return;
            updating_ = false;
            RunGuarded(&window_, [error] { std::rethrow_exception(error); });
        });
    return Start::Started;
}

void TUpdateController::btnCheckUpdateClick() {
    if (!UpdatesAllowed(ctx_.ProgramDir)) {
        ShowInfoBox(&window_, ProductCaption(),
                    QStringLiteral("本程序由系统的软件包管理器安装，请通过软件包管理器更新。"));
        return;
    }
    if (StartUpdate() != Start::NoAddress) return;
    // A click that does nothing at all reads as a program that does not work.
    if (ctx_.PostStatus) ctx_.PostStatus(kNoUpdateAddressText, true);
    ShowInfoBox(&window_, ProductCaption(), QString::fromUtf8(kNoUpdateAddressText));
}

void TUpdateController::UpdateNotify(const UpdateNotice& notice) {
    const QString text = QString::fromStdString(notice.text);
    switch (notice.code) {
    case kNotifyFileUpdating:
        if (ctx_.PostStatus) {
            ctx_.PostStatus(QStringLiteral("正在更新文件%1(%2)，请不要进行操作！")
                                .arg(text)
                                .arg(notice.value)
                                .toStdString(),
                            false);
        }
        break;
    case kNotifyChecking:
        if (ctx_.PostStatus) ctx_.PostStatus("正在检查更新，请不要进行操作！", false);
        break;
    case kNotifyFinished:
        UpdateFinished(static_cast<std::uint32_t>(notice.value));
        break;
    default:
        break;
    }
    emit Notified(notice.code, notice.value, text);
}

void TUpdateController::UpdateFinished(std::uint32_t result) {
    updating_ = false;
    const auto question =
        sorvex::UpdateFinished(result, ctx_.ProgramDir, ProgramName.toStdString());
    if (!question) return;
    if (!AskYesNo(&window_, QString::fromStdString(*question)) || !Restart) return;
    if (!ctx_.Run.Searching) {
        Restart();
        return;
    }
    // Ending the process now would lose the sightings of the keyword being searched: the run
    // stops after the page it reads, as on closing, and the restart follows its end.
    ctx_.Run.StopRequested = true;
    auto* runEnd = new QTimer(this);
    runEnd->setInterval(50);
    connect(runEnd, &QTimer::timeout, this, [this, runEnd] {
        if (ctx_.Run.Searching) return;
        runEnd->stop();
        runEnd->deleteLater();
        Restart();
    });
    runEnd->start();
}

void TUpdateController::RestartProgram() {
    const std::string dir = ctx_.ProgramDir;
    const std::string program = ProgramName.toStdString();
#ifndef _WIN32
    // The new file takes the old one's place with one rename; the process then becomes the
    // new program (the single-instance lock is closed on exec, so it starts normally).
    if (SwapInUpdate(dir, program)) {
        const std::string path = dir + program;
        std::vector<std::string> args;
        for (const auto& argument : QCoreApplication::arguments())
            args.push_back(argument.toStdString());
        if (args.empty()) args.push_back(path);
        std::vector<char*> argv;
        for (auto& argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
    }
#endif
    // No clean-up and no close question: the process ends here.
    std::_Exit(0);
}

} // namespace sorvex
