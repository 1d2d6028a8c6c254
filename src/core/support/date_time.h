// The program's date-time value: days since 1899-12-30 with the time of day as the
// fraction, and its stored text form "yyyy-mm-dd hh:nn:ss:zzz".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

TDateTime EncodeDateTime(const DateTimeParts& parts);
TDateTime EncodeDate(int year, int month, int day);
DateTimeParts DecodeDateTime(TDateTime value);

// The local wall-clock time now, to the millisecond.
TDateTime NowDateTime();
// Midnight of today (local).
TDateTime TodayDate();

// "yyyy-mm-dd hh:nn:ss:zzz" (23 characters); 0 gives "1899-12-30 00:00:00:000".
std::string DateTimeToText(TDateTime value);
// "yyyy-mm-dd"
std::string DateToText(TDateTime value);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd hh:nn:ss:zzz" (also "." before
// the milliseconds); nothing for any other text or an impossible date.
std::optional<TDateTime> TextToDateTime(std::string_view text);

} // namespace sorvex
