// The window program's entry: the single-instance lock first, then the application.
#include "core/platform/single_instance.h"
#include "gui/shell/program_entry.h"

#include <QApplication>

int main(int argc, char** argv) {
    const sorvex::SingleInstance guard; // held until the process ends
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    return sorvex::RunProgram(app, arguments, guard);
}
