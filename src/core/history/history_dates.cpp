/*
 * Date arithmetic for the history page's date boxes, on TDateTime values whose whole part counts
 * days. The buttons either set the start and end relative to today floored to midnight, or shift
 * the current range by one day. AddMonths moves a date by calendar months.
 */
#include "core/history/history_dates.h"

#include <cmath>

namespace sorvex {

TDateTime RuleStartDate(TDateTime start, TDateTime end) {
    // For example, start 10 and end 8 give 7.
    return end < start ? end - 1 : start;
}

TDateTime AddMonths(TDateTime date, int months) {
    DateTimeParts p = DecodeDateTime(date);
    // Year and month form one month index, so 12 months back from March 2024 is index 2023*12+2,
    // which is March 2023.
    int index = p.year * 12 + (p.month - 1) + months;
    p.year = index / 12;
    p.month = index % 12 + 1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    const int last = kDays[p.month - 1] + (p.month == 2 && leap ? 1 : 0);
    // Clamps the day; 29 February 2024 minus 12 months gives 28 February 2023.
    if (p.day > last) p.day = last;
    return EncodeDateTime(p);
}

THistoryDateRange ApplyDateButton(int tag, THistoryDateRange range, TDateTime today) {
    // Flooring drops the time of day, so every button lands on midnight.
    today = std::floor(today);
    const TDateTime tomorrow = today + 1;
    TDateTime start = range.Start, end = range.End;
    switch (tag) {
    case kDateToday:
        start = today;
        end = tomorrow;
        break;
    case kDateYesterday:
        start = today - 1;
        end = today;
        break;
    case kDateLastWeek:
        start = today - 7;
        end = tomorrow;
        break;
    case kDateLast30Days:
        start = today - 30;
        end = tomorrow;
        break;
    case kDateLastYear:
        start = AddMonths(today, -12);
        end = tomorrow;
        break;
    case kDateNextDay:
        start = range.Start + 1;
        end = range.End + 1;
        break;
    case kDatePreviousDay:
        start = range.Start - 1;
        end = range.End - 1;
        break;
    default:
        return range;
    }
    // The start box is set while the old end is still on the screen.
    range.Start = RuleStartDate(start, range.End);
    range.End = end;
    return range;
}

} // namespace sorvex
