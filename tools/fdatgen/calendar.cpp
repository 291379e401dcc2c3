/*
 * Converts between dates and day counts with integer arithmetic, and builds the log's time stamps
 * from them. Both conversions work in eras of 400 years (146097 days) and in years that start in
 * March, so the leap day comes last.
 */
#include "tools/fdatgen/calendar.h"

#include <algorithm>
#include <cmath>

namespace fdatgen::sim {

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 January gives (153 * 10 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates towards zero, so negative days are shifted first to round down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

FDAT_SYSTEMTIME MakeSystemTime(int64_t day, double seconds) {
  int64_t whole = static_cast<int64_t>(std::floor(seconds));
  int millis = static_cast<int>((seconds - static_cast<double>(whole)) * 1000);
  // Seconds beyond midnight move the date on: 90000 becomes 01:00 the next day.
  day += whole / 86400;
  whole %= 86400;
  int y, m, d;
  CivilFromDays(day, y, m, d);
  FDAT_SYSTEMTIME t{};
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(m);
  t.day = static_cast<uint16_t>(d);
  // Sunday is 0. The added 7 keeps days before 1970 positive: day -1 gives 3, Wednesday.
  t.dayOfWeek = static_cast<uint16_t>(((day % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<uint16_t>(whole / 3600);
  t.minute = static_cast<uint16_t>(whole / 60 % 60);
  t.second = static_cast<uint16_t>(whole % 60);
  t.milliseconds = static_cast<uint16_t>(std::clamp(millis, 0, 999));
  return t;
}

}  // namespace fdatgen::sim
