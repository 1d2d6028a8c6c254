// The history page reads its rows on a thread of its own: tests that look at the grid
// after a query wait for the load to end, with the event loop running meanwhile.
#pragma once

#include "gui/history/history_page.h"

#include <QTest>

namespace sorvex::test {

// True once no load is going (its rows or its error arrived); false after 30 seconds.
inline bool HistoryLoaded(const THistoryPage& page) {
    return QTest::qWaitFor([&] { return !page.Loading(); }, 30000);
}

} // namespace sorvex::test
