// Work that holds the database for seconds (a deletion of a year's sightings) runs on a
// thread of its own, so that the window goes on drawing itself, the tray answers and the
// timers tick. Meanwhile the window takes no input: after a moment a modal notice says
// what is going on.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace sorvex {

// Runs work and returns when it has ended, rethrowing what it threw. False when the
// program was asked to quit meanwhile (the work has ended all the same): the caller then
// starts nothing new.
bool RunWhileBusy(QWidget* parent, const QString& notice, const std::function<void()>& work);

} // namespace sorvex
