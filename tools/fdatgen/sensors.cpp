/*
 * Produces the canopy sensor and weather station records. Crop readings follow a smooth pattern
 * over the field plus noise, while the weather is a random walk whose state lives in the caller's
 * Weather and must be kept between calls.
 */
#include <algorithm>
#include <cmath>

#include "joblog/fdat_records.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

// The crop sensor's reading under the antenna.
void Simulator::WriteCropReading(const Pose& pose, double ndviPhase) {
  FDAT_SRI_CURRENTDATA reading{};
  reading.reading = static_cast<float>(0.55 + 0.22 * std::sin(pose.u / 70 + ndviPhase) * std::cos(pose.v / 95) +
                                       rng_.Normal(0.02));
  Emit(reading);
}

// The weather station drifts from minute to minute.
void Simulator::WriteWeather(Weather& station) {
  double& nextWeather = station.next;
  double& temperature = station.temperature;
  double& humidity = station.humidity;
  double& pressure = station.pressure;
  double& wind = station.wind;
  double& windDir = station.windDir;
  nextWeather += 60;
  temperature += 0.03 + rng_.Normal(0.1);
  // The lower bound also keeps the logarithm for the dew point finite.
  humidity = std::clamp(humidity - 0.1 + rng_.Normal(0.4), 15.0, 100.0);
  pressure += rng_.Normal(0.05);
  wind = std::clamp(wind + rng_.Normal(0.3), 0.0, 14.0);
  // fmod keeps the sign, so a full turn is added first: 2 - 5 becomes 357.
  windDir = std::fmod(windDir + rng_.Normal(6) + 360, 360);
  // Magnus formula in degrees Celsius; at 100 % humidity the logarithm is zero and the dew point
  // equals the temperature.
  double g = std::log(humidity / 100) + 17.62 * temperature / (243.12 + temperature);
  FDAT_JOBDATA_WEATHERDATA w{};
  w.temperature = temperature;
  w.humidity = humidity;
  w.dewPoint = 243.12 * g / (17.62 - g);
  w.pressure = pressure;
  w.windSpeed = wind;
  w.windGust = wind * rng_.Uniform(1.2, 1.7);
  w.windDirection = windDir;
  w.windPresent = 1;
  Emit(w);
}

}  // namespace fdatgen::sim
