/*
 * Wraps the steady clock, so counts never run backwards; SinceStart subtracts a count taken while
 * the program's static objects are initialized.
 */
#include "core/high_res_clock.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
const int64_t programStart = KFX_HighResClock::Now();
}  // namespace

int64_t KFX_HighResClock::Frequency() { return static_cast<int64_t>(Clock::period::den / Clock::period::num); }

int64_t KFX_HighResClock::Now() { return static_cast<int64_t>(Clock::now().time_since_epoch().count()); }

int64_t KFX_HighResClock::SinceStart() { return Now() - programStart; }
