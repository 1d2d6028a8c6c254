#include "gui/reminders/hint_manager.h"

#include "gui/widgets/qt_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <exception>

namespace sorvex {
THintManager::THintManager(QObject* parent) : QObject(parent) {}

THintManager::~THintManager() {
    try {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        while (!stack_.empty())
            CloseHint(stack_.back(), true); // each close takes the window out of the stack
    } catch (...) {
        // Closing reminders on the way out must not stop the program from ending.
    }
}

QRect THintManager::WorkArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

int THintManager::IndexOf(const THintForm* form) const {
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        if (stack_[i] == form) return static_cast<int>(i);
    }
    return -1;
}

void THintManager::Apply() {
    for (std::size_t i = 0; i < stack_.size(); ++i) {
        THintForm* form = stack_[i];
        form->setGeometry(form->x(), slots_[i].Top, THintForm::ClientWidth,
                          std::max(slots_[i].Height, 1));
    }
}

int THintManager::NextHintTop() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const QRect work = WorkArea();
    return sorvex::NextHintTop(work.y() + work.height(), slots_);
}

void THintManager::PopupHint(const THintInfo& request) {
    try {
        THintInfo info = request;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            const std::size_t own = stack_.size() - (foldForm_ ? 1 : 0);
            if (fold_.Fold(own)) {
                if (foldForm_) {
                    foldForm_->Label1->setText(QStringLiteral("  ") + Q(fold_.Text()));
                    foldForm_->Timer1->start(); // stays its whole time after the latest
                    return;
                }
                info.Title = "提醒";
                info.Text = fold_.Text();
                info.Tag = 1;
                info.OnHintClick = [this](std::uint8_t, std::int32_t) {
                    if (OnShowHistory) OnShowHistory();
                };
                foldForm_ = CreateHint(info);
                return;
            }
        }
        CreateHint(info);
    } catch (const std::exception&) {
        // A reminder that could not be shown is not worth interrupting the caller for.
    }
}

THintForm* THintManager::CreateHint(const THintInfo& info) {
    QWidget* active = QApplication::activeWindow();
    auto* form = new THintForm(intervalMs_);
    // Closed or destroyed, it leaves the stack; the link ends with this manager.
    connect(form, &THintForm::leaving, this,
            [this](THintForm* leaving) { CloseHint(leaving, false); });
    form->setWindowTitle(Q(CutHintText(info.Caption)));
    form->Label2->setText(Q(CutHintText(info.Title)));
    form->Label1->setText(QStringLiteral("  ") + Q(CutHintText(info.Text)));
    const QRect work = WorkArea();
    const int top = NextHintTop();
    form->setGeometry(HintLeft(work.x() + work.width(), THintForm::ClientWidth), top,
                      THintForm::ClientWidth, 1); // height 0 while hidden
    form->HintTag = info.Tag;
    form->HintKind = info.Kind;
    if (info.Picture != nullptr && !info.Picture->isNull()) {
        form->Image3->setPixmap(*info.Picture);
        form->Image3->resize(info.Picture->size());
    }
    form->Image3->setAttribute(Qt::WA_TranslucentBackground, info.Transparent);
    const Qt::CursorShape cursor = info.Tag != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    form->Label1->setCursor(cursor);
    form->Image3->setCursor(cursor);
    form->OnHintClick = info.OnHintClick;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        stack_.push_back(form);
        slots_.push_back(THintSlot{top, 0});
    }
    form->show();
    form->raise();
    ExpandHint(form);
    // A reminder never takes the keyboard focus. Where the platform activates every
    // shown window anyway, the activation is still on its way: ask for ours after it.
    if (active != nullptr) active->activateWindow();
    return form;
}

void THintManager::ExpandHint(THintForm* form) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int at = IndexOf(form);
    if (at < 0) return;
    sorvex::ExpandHint(slots_, static_cast<std::size_t>(at));
    Apply();
}

void THintManager::CollapseHint(THintForm* form) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int at = IndexOf(form);
    if (at < 0) {
        // Out of the stack already (the second call while it closes): only its height.
        form->resize(THintForm::ClientWidth, HintCollapsedHeight);
        return;
    }
    sorvex::CollapseHint(slots_, static_cast<std::size_t>(at));
    Apply();
}

void THintManager::CloseHint(THintForm* form, bool close) {
    CollapseHint(form);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int at = IndexOf(form);
    if (at >= 0) {
        stack_.erase(stack_.begin() + at);
        sorvex::RemoveHint(slots_, static_cast<std::size_t>(at));
    }
    if (form == foldForm_) {
        foldForm_ = nullptr;
        fold_.Closed();
    }
    // Closing asks the window, which calls back here; it is out of the stack by now.
    if (close) form->close();
    if (at >= 0) Apply();
}

std::vector<THintForm*> THintManager::Stack() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return stack_;
}

} // namespace sorvex
