#include "gui/shell/program_entry.h"

#include "core/platform/single_instance.h"
#include "core/support/product.h"
#include "gui/shell/app_skin.h"
#include "gui/shell/info_form.h"
#include "gui/shell/main_form.h"
#include "gui/shell/qt_translations.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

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
        // Also said where a script or a terminal that started this copy can see it, once
        // the notice is up.
        QTimer::singleShot(0, [] { std::fprintf(stderr, "%s\n", SecondCopyMessage().c_str()); });
        return app.exec();
    }
    TMainForm form(arguments);
    form.show();
    return app.exec();
}

} // namespace sorvex
