#include "gui/widgets/message_box.h"

#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/product.h"

#include <QMessageBox>

namespace sorvex {
namespace {

QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString ProductCaption() {
    return QString::fromUtf8(ProductTitle.data(), static_cast<qsizetype>(ProductTitle.size()));
}

void ShowErrorBox(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Critical, ProductCaption(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowInfoBox(QWidget* parent, const QString& caption, const QString& text) {
    Ask(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskOkCancel(QWidget* parent, const QString& text) {
    return Ask(parent, QMessageBox::Information, ProductCaption(), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

bool AskYesNo(QWidget* parent, const QString& text) {
    return Ask(parent, QMessageBox::Information, ProductCaption(), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

QString ErrorText(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    if (dynamic_cast<const DbError*>(&error) != nullptr)
        return QStringLiteral("数据库出错：") + text;
    return text;
}

bool RunGuarded(QWidget* parent, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        LogError(e.what());
        ShowErrorBox(parent, ErrorText(e));
    }
    return false;
}

} // namespace sorvex
