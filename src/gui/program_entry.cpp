/*
 * Starts the GUI: applies the skin and the Qt translations and sets the application name. It then
 * runs the event loop behind one of two forms: an information form when another instance is
 * already running, or the main form otherwise.
 */
#include "gui/program_entry.h"

#include "core/platform/single_instance.h"
#include "core/support/product.h"
#include "gui/app_skin.h"
#include "gui/info_form.h"
#include "gui/main_form.h"
#include "gui/qt_translations.h"

#include <QApplication>

namespace sorvex {

int RunProgram(QApplication& app, const QStringList& arguments, const SingleInstance& guard) {
    ApplySkin(app);
    LoadQtTranslations(app);
    QApplication::setApplicationName(
        QString::fromUtf8(EarlyAppTitle.data(), static_cast<qsizetype>(EarlyAppTitle.size())));
    if (guard.AnotherRunning()) {
        // No main window, no database, no signal to the running copy.
        TInfoForm info;
        info.show();
        return app.exec();
    }
    TMainForm form(arguments);
    form.show();
    return app.exec();
}

} // namespace sorvex
