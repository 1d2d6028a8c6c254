#include "gui/widgets/busy_work.h"

#include "gui/widgets/message_box.h"
#include "gui/widgets/off_thread.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>

namespace sorvex {
namespace {

// A work of a few hundred milliseconds ends before any notice would be seen: none flashes.
constexpr int kNoticeDelayMs = 400;
constexpr int kWorkEnded = 1;

// Swallows the user's input to the window that started the work until the notice is
// shown, whose modality takes over. Other windows (the tray's menu, a question about
// quitting, reminders) take their input as ever.
class InputHold : public QObject {
public:
    explicit InputHold(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu: {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            return widget != nullptr && widget->window() == window_;
        }
        default:
            return false;
        }
    }

private:
    const QWidget* window_;
};

} // namespace

bool RunWhileBusy(QWidget* parent, const QString& notice, const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr error;
    const InputHold hold(parent != nullptr ? parent->window() : nullptr);
    QProgressDialog dialog(notice, QString(), 0, 0, parent);
    dialog.setWindowTitle(ProductCaption());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setCancelButton(nullptr);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowCloseButtonHint);
    // The dialog sizes itself for a short label: room for the whole notice on one line.
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(notice) + 80);
    QTimer::singleShot(kNoticeDelayMs, &dialog, [&dialog] { dialog.show(); });

    TOffThread worker;
    worker.Start<bool>(
        [&](const std::atomic<bool>&, const TOffThread::Post&) {
            // Kept here rather than in the answer: a request to quit drops the answer.
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            return true;
        },
        [&loop](bool, std::exception_ptr) { loop.exit(kWorkEnded); });
    // A request to quit ends every event loop, this one too: the work still has to end
    // before anything it uses may go.
    const int how = loop.exec();
    worker.StopAndWait();
    if (error) std::rethrow_exception(error);
    return how == kWorkEnded;
}

bool RunWithProgress(QWidget* parent, const std::function<QString(std::int64_t done)>& progressText,
                     std::int64_t total, const ProgressWork& work) {
    QEventLoop loop;
    std::exception_ptr error;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    QProgressDialog dialog(progressText(0), QStringLiteral("取消"), 0,
                           static_cast<int>(std::clamp<std::int64_t>(total, 0, INT_MAX)), parent);
    dialog.setObjectName(QStringLiteral("progressDialog"));
    dialog.setWindowTitle(ProductCaption());
    // Modal to its window only: the tray, reminders and other windows answer as ever.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(INT_MAX); // shown by the timer below, not by setValue
    dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(progressText(total)) + 120);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&stop] { stop = true; });
    QTimer::singleShot(kNoticeDelayMs, &dialog, [&dialog, &stop] {
        if (!stop) dialog.show();
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        const std::int64_t now = done.load();
        dialog.setLabelText(progressText(now));
        if (total > 0) dialog.setValue(static_cast<int>(std::min(now, total)));
    });
    tick.start(100);

    // The seller's cancel is the work's own flag: a cancelled work still answers, and the
    // notice goes once it has.
    TOffThread worker;
    worker.Start<bool>(
        [&](const std::atomic<bool>&, const TOffThread::Post&) {
            try {
                work(stop, done);
            } catch (...) {
                error = std::current_exception();
            }
            return true;
        },
        [&loop](bool, std::exception_ptr) { loop.exit(kWorkEnded); });
    const int how = loop.exec();
    // Asked to quit: the work stops rather than being waited for to the end.
    if (how != kWorkEnded) stop = true;
    worker.StopAndWait();
    tick.stop();
    if (error) std::rethrow_exception(error);
    return how == kWorkEnded && !stop.load();
}

} // namespace sorvex
