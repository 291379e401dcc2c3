#pragma once
// Writes small job logs record by record for tests, with helpers for the
// records tests need most.

#include <string>

#include "joblog/fdat_output_file.h"

namespace fdattest {

class JobBuilder {
 public:
  explicit JobBuilder(const std::string& path, const char* formatVersion = "0.2",
                      const char* programVersion = "3.10") {
    out_.Create(path.c_str(), "SimField", programVersion, "test", "job", formatVersion);
  }
  template <class T>
  JobBuilder& Add(const T& record) {
    out_.Write(record, true);
    return *this;
  }
  JobBuilder& Raw(uint16_t id, const void* payload, uint16_t length) {
    out_.WriteRecord(id, payload, length, true);
    return *this;
  }
  JobBuilder& Pause() { return Raw(FDAT_ID_JOBPAUSE, nullptr, 0); }
  JobBuilder& Resume() { return Raw(FDAT_ID_JOBRESUME, nullptr, 0); }
  JobBuilder& BoomEvent(int boom, int event) {
    FDAT_CONSOLE_BOOMEVENT e{};
    e.boom = static_cast<uint8_t>(boom);
    e.event = static_cast<uint16_t>(event);
    return Add(e);
  }
  JobBuilder& Rate(uint16_t id, int product, float rate) {
    FDAT_CONSOLE_RATE r{};
    r.product = static_cast<uint8_t>(product);
    r.rate = rate;
    return Raw(id, &r, sizeof r);
  }
  // Latitude and longitude in degrees.
  JobBuilder& Fix(double latitude, double longitude, float speed = 3.0f, float heading = 0.0f, float time = 0.0f) {
    FDAT_GPS_SOLUTION g{};
    g.time = time;
    g.latitude = latitude * kRadiansPerDegree;
    g.longitude = longitude * kRadiansPerDegree;
    g.speed = speed;
    g.heading = heading;
    return Add(g);
  }
  JobBuilder& ScoutPoint(double latitude, double longitude) {
    FDAT_SCOUTPOINT p{};
    p.latitude = latitude * kRadiansPerDegree;
    p.longitude = longitude * kRadiansPerDegree;
    return Add(p);
  }
  bool Close() { return out_.Close(); }

  static FDAT_JOBCLOSE JobClose(int productCount, uint16_t startHour = 8, uint16_t endHour = 17) {
    FDAT_JOBCLOSE j{};
    j.productCount = productCount;
    j.start = {2024, 5, 0, 5, startHour, 15, 30, 0};  // Sunday, May 5
    j.end = {2024, 5, 0, 5, endHour, 45, 0, 0};
    return j;
  }
  static FDAT_PRODUCT_INFORMATION Product(const char* name, double appliedArea = 0, bool mix = false,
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
  static FDAT_APPLRPT_BOOM Boom(double width, double right, double forward = 0) {
    FDAT_APPLRPT_BOOM b{};
    b.width = width;
    b.rightOffset = right;
    b.forwardOffset = forward;
    return b;
  }

  static constexpr double kRadiansPerDegree = 0.017453292519943295;

 private:
  KFX_FDATOutputFile out_;
};

}  // namespace fdattest
