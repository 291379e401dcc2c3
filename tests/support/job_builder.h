#pragma once
// Writes small job logs record by record for tests, with helpers for the
// records tests need most.
//
// Every write is checked: a job log that cannot be created, a record that
// cannot be written and a close that does not get everything to the disk are
// test failures, reported at the line that made the builder with the job
// log's path (and the record). A builder reports its first failure only, as
// the rest follow from it, and writes nothing after a failed create.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/unit_constants.h"
#include "joblog/fdat_output_file.h"
#include "joblog/fdat_records.h"

namespace fdattest {

// The opening records of a built job log.
struct JobHeader {
  const char* programName = "SimField";
  const char* programVersion = "3.10";
  const char* info1 = "test";
  const char* info2 = "job";
  const char* formatVersion = "0.2";
};

class JobBuilder {
 public:
  // `file` and `line` name the caller in failure messages; leave them out.
  explicit JobBuilder(const std::string& path, const JobHeader& header = {}, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE())
      : path_(path), file_(file), line_(line) {
    if (!out_.Create(path.c_str(), header.programName, header.programVersion, header.info1, header.info2,
                     header.formatVersion))
      Fail("could not create the job log " + path_);
  }
  // Closes the job log when Close() was not called.
  ~JobBuilder() { Close(); }
  JobBuilder(const JobBuilder&) = delete;
  JobBuilder& operator=(const JobBuilder&) = delete;

  // Writes `record` under its own identifier.
  template <class T>
  JobBuilder& Add(const T& record) {
    return Raw(FDAT_RecordId<T>::value, &record, static_cast<uint16_t>(sizeof(T)));
  }
  // Writes `length` bytes at `payload` as a record `id`: a shorter, older
  // form of a record, or a record without a payload.
  JobBuilder& Raw(uint16_t id, const void* payload, uint16_t length) {
    if (out_.IsOpen() && !out_.WriteRecord(id, payload, length, true))
      Fail("could not write record " + std::to_string(id) + " (" + std::to_string(length) + " bytes) to " + path_);
    return *this;
  }

  // ---- the job's set-up

  // A boom (section); width and offsets in metres.
  JobBuilder& Boom(double width, double right, double forward = 0) { return Add(BoomRecord(width, right, forward)); }
  // A job close timed on Sunday, May 5, 2024, from startHour:15:30 to
  // endHour:45:00.
  JobBuilder& JobClose(int productCount, uint16_t startHour = 8, uint16_t endHour = 17) {
    FDAT_JOBCLOSE j{};
    j.productCount = productCount;
    j.start = {2024, 5, 0, 5, startHour, 15, 30, 0};
    j.end = {2024, 5, 0, 5, endHour, 45, 0, 0};
    return Add(j);
  }
  // A job close with the product count only: no times.
  JobBuilder& BareJobClose(int productCount) {
    FDAT_JOBCLOSE j{};
    j.productCount = productCount;
    return Add(j);
  }
  // A product as ProductRecord() makes it.
  JobBuilder& Product(const char* name, double appliedArea = 0, bool mix = false, bool singleColor = false) {
    return Add(ProductRecord(name, appliedArea, mix, singleColor));
  }
  // A product with its name, applied area and volume only.
  JobBuilder& BareProduct(const char* name, double appliedArea = 0, double appliedVolume = 0) {
    FDAT_PRODUCT_INFORMATION p{};
    FDAT_SetText(p.name, name);
    p.appliedArea = appliedArea;
    p.appliedVolume = appliedVolume;
    return Add(p);
  }

  // ---- the console's events

  JobBuilder& Pause() { return Raw(FDAT_ID_JOBPAUSE, nullptr, 0); }
  JobBuilder& Resume() { return Raw(FDAT_ID_JOBRESUME, nullptr, 0); }
  JobBuilder& BoomEvent(int boom, int event) {
    FDAT_CONSOLE_BOOMEVENT e{};
    e.boom = static_cast<uint8_t>(boom);
    e.event = static_cast<uint16_t>(event);
    return Add(e);
  }
  // The target and the actual rate of a product channel.
  JobBuilder& Target(int product, float rate) { return Rate(KFX_FDAT_ID_CONSOLE_RATETARGET, product, rate); }
  JobBuilder& Actual(int product, float rate) { return Rate(KFX_FDAT_ID_CONSOLE_RATEACTUAL, product, rate); }

  // ---- positions; latitudes and longitudes in degrees

  // A GPS fix: speed in metres a second, heading in radians, time in seconds
  // since midnight, altitude in metres.
  JobBuilder& Fix(double latitude, double longitude, float speed = 3.0f, float heading = 0.0f, float time = 0.0f,
                  float altitude = 0.0f) {
    FDAT_GPS_SOLUTION g{};
    g.time = time;
    g.latitude = latitude * kfx_units::kRadiansPerDegree;
    g.longitude = longitude * kfx_units::kRadiansPerDegree;
    g.altitude = altitude;
    g.speed = speed;
    g.heading = heading;
    return Add(g);
  }
  // A boom position: heading in radians, time in seconds since midnight.
  JobBuilder& BoomPos(double latitude, double longitude, double heading, float time) {
    FDAT_GPS_BOOMPOS p{};
    p.time = time;
    p.heading = heading;
    p.latitude = latitude * kfx_units::kRadiansPerDegree;
    p.longitude = longitude * kfx_units::kRadiansPerDegree;
    return Add(p);
  }
  // The header of a scouting object; its points follow it.
  JobBuilder& ScoutHeader(uint32_t typeFlags, const char* name, int32_t pointCount = 0, uint32_t referenceId = 0) {
    FDAT_SCOUTHDR h{};
    h.typeFlags = typeFlags;
    h.referenceId = referenceId;
    FDAT_SetText(h.name, name);
    h.pointCount = pointCount;
    return Add(h);
  }
  JobBuilder& ScoutPoint(double latitude, double longitude) {
    FDAT_SCOUTPOINT p{};
    p.latitude = latitude * kfx_units::kRadiansPerDegree;
    p.longitude = longitude * kfx_units::kRadiansPerDegree;
    return Add(p);
  }

  // Writes everything out and closes; false, and a failure, when anything
  // did not arrive. Closing again gives the same answer.
  bool Close() {
    if (out_.IsOpen() && !out_.Close()) Fail("could not write the job log " + path_ + " out to the disk");
    return !failed_;
  }

  // ---- records to change before writing them with Add or Raw

  // A product with every report text filled, on every boom; a mix has all
  // its ingredients.
  static FDAT_PRODUCT_INFORMATION ProductRecord(const char* name, double appliedArea = 0, bool mix = false,
                                                bool singleColor = false) {
    FDAT_PRODUCT_INFORMATION p{};
    FDAT_SetText(p.name, name);
    FDAT_SetText(p.manufacturer, std::string(name) + " Maker");
    FDAT_SetText(p.epaNumber, "100-42");
    FDAT_SetText(p.targetPests, "Weeds");
    FDAT_SetText(p.tankNumber, "T-7");
    p.appliedArea = appliedArea;
    p.appliedVolume = 12.5;
    p.isMix = mix ? 1 : 0;
    p.singleColor = singleColor ? 1 : 0;
    p.boomMask = 0xFFFFFFFF;
    if (mix) {
      for (int i = 0; i < FDAT_INGREDIENTS; ++i) {
        FDAT_SetText(p.ingredients[i].name, "Part " + std::to_string(i + 1));
        FDAT_SetText(p.ingredients[i].ratio, std::to_string(i + 1) + ":1");
      }
    }
    return p;
  }
  static FDAT_APPLRPT_BOOM BoomRecord(double width, double right, double forward = 0) {
    FDAT_APPLRPT_BOOM b{};
    b.width = width;
    b.rightOffset = right;
    b.forwardOffset = forward;
    return b;
  }

 private:
  JobBuilder& Rate(uint16_t id, int product, float rate) {
    FDAT_CONSOLE_RATE r{};
    r.product = static_cast<uint8_t>(product);
    r.rate = rate;
    return Raw(id, &r, sizeof r);
  }
  // A test failure at the line that made the builder, the first time only.
  void Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    ADD_FAILURE_AT(file_, line_) << what;
  }

  std::string path_;
  const char* file_;
  int line_;
  bool failed_ = false;
  KFX_FDATOutputFile out_;
};

}  // namespace fdattest
