#pragma once
// JobModel: the report's copy of a job's records. Later records of the job
// log replace earlier ones; the products array has one entry per product of
// the job close record.

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "joblog/fdat_records.h"

constexpr int FDAT_MAX_BOOMS = 16;

struct JobModel {
  bool loaded = false;
  int32_t boomCount = 0;
  FDAT_JOBCLOSE jobClose{};
  FDAT_APPLRPT_MISC misc{};
  FDAT_APPLRPT_BOOM booms[FDAT_MAX_BOOMS]{};
  FDAT_APPLRPT_FLDINFO fieldInfo{};
  FDAT_APPLRPT_FLDCOND fieldCondition{};
  FDAT_APPLRPT_WEATHER weather{};
  FDAT_APPLRPT_CUSTOMER customer{};
  std::vector<FDAT_PRODUCT_INFORMATION> products;
  FDAT_APPLRPT_APPLICATOR applicator{};
  FDAT_PRODCHAIN productChain{};
  FDAT_JOBDATA_WEATHERDATA stationWeather{};
  FDAT_APPLRPT_BOOMOFFSET boomOffset{};

  int ProductCount() const { return static_cast<int>(products.size()); }
};

// Minimum and maximum latitude and longitude of a job, radians.
struct GpsExtents {
  double minLatitude = DBL_MAX;
  double minLongitude = DBL_MAX;
  double maxLatitude = -DBL_MAX;
  double maxLongitude = -DBL_MAX;

  // Widens the extents to take in the position.
  void Extend(double latitude, double longitude) {
    if (latitude < minLatitude) minLatitude = latitude;
    if (latitude > maxLatitude) maxLatitude = latitude;
    if (longitude < minLongitude) minLongitude = longitude;
    if (longitude > maxLongitude) maxLongitude = longitude;
  }

  bool IsValid() const {
    return minLatitude != DBL_MAX && minLatitude != maxLatitude && minLongitude != maxLongitude;
  }
};

// What a loading pass learns about a job beyond its records.
struct JobFacts {
  // The job log's full path; empty before a job log was opened.
  std::string jobLogPath;
  // Where the booms were on and the average working speed (m/s).
  GpsExtents extents;
  double averageSpeed = 0;
  bool chainingActive = false;
  int chainMaster = -1;
  // The field boundary's identifier; 0xFFFFFFFF when the job has none.
  uint32_t boundaryId = 0xFFFFFFFF;
  bool hasSensorData = false;
  bool hasWeatherData = false;
  // Some product is coloured by rate class (not single-coloured).
  bool multiColorAvailable = false;
};
