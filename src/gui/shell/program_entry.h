// The program's entry after the single-instance lock was tried: a second copy shows only
// its notice, the first copy opens the main window. Both run the event loop to the end.
#pragma once

#include <QStringList>

class QApplication;

namespace sorvex {

class SingleInstance;

// arguments: the command line without the program name. Returns the exit code.
int RunProgram(QApplication& app, const QStringList& arguments, const SingleInstance& guard);

} // namespace sorvex
