// THintManager: the stack of open reminder windows, oldest (lowest) first. It creates,
// places, moves and closes them; the arithmetic of the stack is core's (hint_stack.h).
#pragma once

#include "core/reminders/hint_fold.h"
#include "core/reminders/hint_stack.h"
#include "gui/reminders/hint_form.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sorvex {

// One reminder request. The manager copies it; the caller may reuse it at once.
struct THintInfo {
    std::uint8_t Kind = 0;
    std::string Caption;
    std::string Title;
    std::string Text;
    std::string Extra;                // spare, not shown
    const QPixmap* Picture = nullptr; // not owned; copied into the window
    std::int32_t Tag = 0;             // 0: the text is not clickable
    bool Transparent = false;
    THintClick OnHintClick;
};

class THintManager : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 20000;

    explicit THintManager(QObject* parent = nullptr);
    ~THintManager() override; // closes every open reminder, the last first

    // Creates, places and shows one reminder; past kMaxHintWindows open ones it goes into
    // the fold window instead. Never reports a failure.
    void PopupHint(const THintInfo& info);
    // The fold window's click: shows the reminder history.
    std::function<void()> OnShowHistory;
    // The window that holds the folded reminders, while it is open.
    THintForm* FoldWindow() const { return foldForm_.data(); }
    // Takes a window out of the stack; closes it too when close is true.
    void CloseHint(THintForm* form, bool close);
    void CollapseHint(THintForm* form);
    void ExpandHint(THintForm* form);
    // The top of the next window before it opens.
    int NextHintTop();

    // The open reminders, oldest first.
    std::vector<THintForm*> Stack();

    // How long a reminder waits before its mouse check (shortened by tests only).
    void SetHintInterval(int ms) { intervalMs_ = ms; }

private:
    THintForm* CreateHint(const THintInfo& info);
    int IndexOf(const THintForm* form) const; // -1 when not in the stack
    // Puts every window of the stack where its slot says.
    void Apply();
    QRect WorkArea() const;

    std::recursive_mutex lock_;
    std::vector<THintForm*> stack_;
    THintSlots slots_; // the stack's tops and heights, one per window
    int intervalMs_ = DefaultIntervalMs;
    HintFold fold_;
    QPointer<THintForm> foldForm_;
};

} // namespace sorvex
