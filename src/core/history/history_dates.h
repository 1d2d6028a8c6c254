// The history page's date boxes: the start-date rule and the date buttons.
#pragma once

#include "core/support/date_time.h"

namespace sorvex {

struct THistoryDateRange {
    TDateTime Start = 0;
    TDateTime End = 0;
};

// Tags of the date buttons.
enum HistoryDateTag {
    kDateToday = 1,
    kDateYesterday = 2,
    kDateLastWeek = 3,
    kDateLast30Days = 4,
    kDateLastYear = 5,
    kDateNextDay = 10,
    kDatePreviousDay = 11,
};

// The start date as the start box keeps it: when the end date is before it, the day
// before the end date.
TDateTime RuleStartDate(TDateTime start, TDateTime end);

// The date boxes after a date button with this tag is clicked on the day `today`
// (midnight). The start is set first, under the start-date rule against the end of that
// moment, then the end. Another tag changes nothing.
THistoryDateRange ApplyDateButton(int tag, THistoryDateRange range, TDateTime today);

// The same day `months` months later (earlier when negative); the last day of the month
// when that month is shorter.
TDateTime AddMonths(TDateTime date, int months);

} // namespace sorvex
