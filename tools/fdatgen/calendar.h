#pragma once
// Days and times of the simulated job.

#include <cstdint>

#include "joblog/fdat_records.h"

namespace fdatgen::sim {

constexpr double kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int y, int m, int d);
// The date of a day counted from 1970-01-01.
void CivilFromDays(int64_t z, int& y, int& m, int& d);
// Local time `seconds` after midnight of day `day` (days since 1970-01-01).
FDAT_SYSTEMTIME MakeSystemTime(int64_t day, double seconds);

}  // namespace fdatgen::sim
