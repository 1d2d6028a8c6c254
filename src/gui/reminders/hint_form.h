// THintForm: one reminder window in the corner of the desktop. Frameless, above every
// other window, never takes the keyboard focus; closes itself after its interval unless
// the mouse rests on it. It knows nothing of the stack it stands in: whoever places it
// listens to leaving(). Its look is hint_form.ui.
#pragma once

#include "ui_hint_form.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QTimer;

namespace sorvex {

using THintClick = std::function<void(std::uint8_t kind, std::int32_t tag)>;

// Image2 (header strip), Image1 (body), Image3 (the 60 x 60 icon), Label1 (body text),
// Label2 (title line) and the hidden Button2 come from the form.
class THintForm : public QWidget, public Ui::HintForm {
    Q_OBJECT
public:
    // The form's design size; the manager gives it the stack's heights.
    static constexpr int ClientWidth = 199;
    static constexpr int ClientHeight = 146;

    // intervalMs: Timer1's interval (20000 in the program).
    explicit THintForm(int intervalMs);
    ~THintForm() override;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    std::uint8_t HintKind = 0;
    std::int32_t HintTag = 0;
    THintClick OnHintClick;

    void Timer1Timer();
    void Label1Click();
    void Label1MouseEnter();
    void Label1MouseLeave();

signals:
    // The window leaves its place: it is closing (a click, its timer, the keyboard) or is
    // destroyed without closing. Sent again when both happen.
    void leaving(sorvex::THintForm* form);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FormCloseQuery();
    void FormClose();
};

} // namespace sorvex
