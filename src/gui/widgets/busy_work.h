// Work that holds the database for seconds (a deletion of a year's sightings) runs on a
// thread of its own, so that the window goes on drawing itself, the tray answers and the
// timers tick. Meanwhile the window takes no input: after a moment a modal notice says
// what is going on.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace sorvex {

// Runs work and returns when it has ended, rethrowing what it threw. False when the
// program was asked to quit meanwhile (the work has ended all the same): the caller then
// starts nothing new.
bool RunWhileBusy(QWidget* parent, const QString& notice, const std::function<void()>& work);

// Work the seller watches and may stop (an export): on a thread of its own while the
// window goes on drawing itself; after a moment a notice modal to the window shows
// progressText(done) (done as the work counts it, of total) with a cancel button, which
// turns stop true. Returns when the work has ended, rethrowing what it threw; false when
// it was cancelled or the program was asked to quit meanwhile.
using ProgressWork =
    std::function<void(const std::atomic<bool>& stop, std::atomic<std::int64_t>& done)>;
bool RunWithProgress(QWidget* parent, const std::function<QString(std::int64_t done)>& progressText,
                     std::int64_t total, const ProgressWork& work);

} // namespace sorvex
