/*
 * Converts the program's TDateTime (days since 1899-12-30, with the time of day as the fraction)
 * to and from calendar parts, text and the current local time. EncodeDateTime counts days from
 * 1970-01-01 with DaysFromCivil, shifts them by kEpochShift and adds the fraction. DecodeDateTime
 * splits off the whole days, rounds the fraction to milliseconds and maps the day back with
 * CivilFromDays. The text functions go through these two, and parsing checks each field with
 * ValidDate before it encodes.
 */
#include "core/support/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace sorvex {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so the leap day comes last in the
    // year the formula sees.
    y -= m <= 2;
    // Floors toward minus infinity for negative years, so y = -1 falls in era -1, not era 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Counts months from March: March 1 gives 0 and January 1 gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // With 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removes the leap days inside the era, so the year of the era comes out in 0..399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the next civil year of the March-based year.
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 is day 0 of the program's calendar.
const std::int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

bool ValidDate(int y, int m, int d) {
    // Years outside 1..9999 are refused even though the day arithmetic could handle them.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 is not a leap year and 2000 is, so 1900-02-29 is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

TDateTime EncodeDateTime(const DateTimeParts& p) {
    const std::int64_t days = DaysFromCivil(p.year, p.month, p.day) - kEpochShift;
    // 12:00 is 43,200,000 ms, half a day, so 1899-12-31 12:00 gives 1.5 and 1899-12-29 12:00 gives
    // -1 - 0.5 = -1.5.
    const double time =
        ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.msec;
    // Before day 0 the fraction counts away from zero, as the stored values always did.
    return days >= 0 ? days + time / kMsPerDay : days - time / kMsPerDay;
}

TDateTime EncodeDate(int year, int month, int day) {
    return EncodeDateTime(DateTimeParts{year, month, day, 0, 0, 0, 0});
}

DateTimeParts DecodeDateTime(TDateTime value) {
    DateTimeParts p;
    // NaN or infinity gives the default parts, 1899-12-30 00:00.
    if (!std::isfinite(value)) return p;
    const double whole = std::trunc(value);
    std::int64_t days = static_cast<std::int64_t>(whole);
    // Rounds only the size of the fraction; the sign of the day comes from the whole part,
    // matching the encoding.
    std::int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    // A fraction that rounds up to a whole day is carried into days away from zero, so the hour
    // never reaches 24.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value >= 0 ? 1 : -1;
    }
    CivilFromDays(days + kEpochShift, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

TDateTime NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    // Local time has whole seconds only; the milliseconds are added back from ms.
    localtime_r(&seconds, &local);
    return EncodeDateTime(DateTimeParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                        local.tm_hour, local.tm_min, local.tm_sec,
                                        static_cast<int>(ms % 1000)});
}

// The fraction always counts away from zero, so truncation also keeps the day for values before
// day 0.
TDateTime TodayDate() { return std::trunc(NowDateTime()); }

std::string DateTimeToText(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", p.year, p.month,
                  p.day, p.hour, p.minute, p.second, p.msec);
    return buffer;
}

std::string DateToText(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buffer;
}

std::optional<TDateTime> TextToDateTime(std::string_view text) {
    // Reads exactly len digits at pos; it fails past the end of the text or on any non-digit, so
    // no sign is accepted.
    auto number = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > text.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    DateTimeParts p;
    if (!number(0, 4, p.year) || text.size() < 10 || text[4] != '-' || !number(5, 2, p.month) ||
        text[7] != '-' || !number(8, 2, p.day) || !ValidDate(p.year, p.month, p.day)) {
        return std::nullopt;
    }
    // A date on its own gives midnight.
    if (text.size() == 10) return EncodeDateTime(p);
    if (text.size() < 19 || text[10] != ' ' || !number(11, 2, p.hour) || text[13] != ':' ||
        !number(14, 2, p.minute) || text[16] != ':' || !number(17, 2, p.second) || p.hour > 23 ||
        p.minute > 59 || p.second > 59) {
        return std::nullopt;
    }
    if (text.size() == 19) return EncodeDateTime(p);
    // Milliseconds follow ':' in the stored form or '.', and the text must be exactly 23
    // characters.
    if (text.size() != 23 || (text[19] != ':' && text[19] != '.') || !number(20, 3, p.msec)) {
        return std::nullopt;
    }
    return EncodeDateTime(p);
}

} // namespace sorvex
