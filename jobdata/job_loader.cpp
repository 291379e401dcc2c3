/*
 * Reads a job log from start to end and fills the job model, the job facts, the settings and the
 * report fields from it. LoadJobLog makes a Loader whose Run opens the file and then passes each
 * record first to WorkedExtents, then to the JobRecordCollector that fills the model, then to the
 * JobReportBinder that writes the report fields. Trace lines come last for each record, because
 * they print what the collector has just stored. The extents and average speed are handed over
 * only after the last record.
 */
#include "jobdata/job_loader.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "core/c_number.h"
#include "core/debug_file.h"
#include "core/program_services.h"
#include "core/unit_constants.h"
#include "coverage/geometry.h"
#include "jobdata/record_collector.h"
#include "jobdata/report_binder.h"
#include "joblog/fdat_input_file.h"
#include "platform/files.h"

namespace {

using namespace kfx_units;

// Makes an owned string that ends in a null, which printf's %s needs and a string_view does not
// promise. A temporary made in a Trace call lives until that call has returned, so its c_str() can
// be passed directly.
std::string Str(std::string_view text) { return std::string(text); }

// The GPS extents of the worked positions and the average working speed,
// gathered record by record as the job log is loaded. Positions count only
// while not paused and with at least one boom on; scouting points always
// count.
class WorkedExtents {
 public:
  // Expects the records in file order, since the pause state and the booms that are on carry over
  // from one record to the next. It reads the record that is current in the input file and does
  // not move on.
  void Feed(int id, KFX_FDATInputFile& in) {
    switch (id) {
      case FDAT_ID_JOBPAUSE: paused_ = true; break;
      case FDAT_ID_JOBRESUME: paused_ = false; break;
      case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
        FDAT_CONSOLE_BOOMEVENT e;
        // Boom events during a pause are dropped, so after the resume each boom still has the
        // state it had before the pause. The test against FDAT_MAX_BOOMS keeps numbers past the
        // end out of boomOn_.
        if (paused_ || !in.GetRecord(e) || e.boom >= FDAT_MAX_BOOMS) break;
        // Only a real change of state moves the count, so onCount_ stays equal to the number of
        // true entries in boomOn_. The events on, on, off for one boom give 1, 1, 0; counting
        // every event would leave a boom on for good.
        if (e.event == FDAT_BOOM_OFF && boomOn_[e.boom]) {
          boomOn_[e.boom] = false;
          --onCount_;
        } else if (e.event == FDAT_BOOM_ON && !boomOn_[e.boom]) {
          boomOn_[e.boom] = true;
          ++onCount_;
        }
        break;
      }
      case KFX_FDAT_ID_GPS_SOLUTION: {
        FDAT_GPS_SOLUTION g;
        if (paused_ || onCount_ == 0 || !in.GetRecord(g)) break;
        extents_.Extend(g.latitude, g.longitude);
        // Each counted fix weighs the same, so the average is taken over fixes, not over time or
        // distance.
        speedSum_ += static_cast<double>(g.speed);
        ++count_;
        break;
      }
      case FDAT_ID_SCOUTPOINT: {
        FDAT_SCOUTPOINT p;
        if (in.GetRecord(p)) extents_.Extend(p.latitude, p.longitude);
        break;
      }
      default: break;
    }
  }
  const GpsExtents& Extents() const { return extents_; }
  // Gives 0 when no fix was counted, which avoids dividing by zero.
  double AverageSpeed() const { return count_ > 0 ? speedSum_ / static_cast<double>(count_) : 0.0; }

 private:
  GpsExtents extents_;
  bool boomOn_[FDAT_MAX_BOOMS] = {};
  int onCount_ = 0;
  bool paused_ = false;
  double speedSum_ = 0;
  long count_ = 0;
};

// Records the loading pass reads only for the trace log (and the sensor flag).
bool IsTracedOnly(int id) {
  // Run tests this list before the report records, so an id in both would be traced by TraceOnly.
  // The records listed here still go through WorkedExtents, the collector and the binder.
  switch (id) {
    case KFX_FDAT_ID_SRI_UNIT:
    case KFX_FDAT_ID_SRI_CONSTANTS:
    case KFX_FDAT_ID_SRI_CURRENTDATA:
    case FDAT_ID_SCOUTHDR:
    case FDAT_ID_SCOUTPOINT:
    case KFX_FDAT_ID_CONSOLE_BOOMEVENT:
    case KFX_FDAT_ID_CONSOLE_RATETARGET:
    case KFX_FDAT_ID_CONSOLE_RATEACTUAL:
    case KFX_FDAT_ID_GPS_SOLUTION:
    case FDAT_ID_JOBPAUSE:
    case FDAT_ID_JOBRESUME: return true;
    default: return false;
  }
}

// Records of the job's report data (the collector's).
bool IsReportRecord(int id) {
  // A record whose id is missing from both lists is still offered to the collector, but it gets no
  // trace line and is counted as not handled.
  switch (id) {
    case FDAT_ID_JOBCLOSE:
    case FDAT_ID_APPLRPT_CUSTOMER:
    case FDAT_ID_APPLRPT_APPLICATOR:
    case FDAT_ID_APPLRPT_FLDCOND:
    case FDAT_ID_APPLRPT_FLDINFO:
    case FDAT_ID_APPLRPT_MISC:
    case FDAT_ID_APPLRPT_WEATHER:
    case APPREPORT_PRODUCT_INFORMATION:
    case FDAT_ID_APPLRPT_BOOM:
    case FDAT_ID_APPLRPT_BOOMOFFSET:
    case FDAT_ID_PRODCHAIN:
    case FDAT_ID_JOBDATA_WEATHERDATA: return true;
    default: return false;
  }
}

// Does one load. It keeps references to the caller's objects, which must outlive it, and the
// binder works on those same objects, so it sees what the collector has stored so far.
class Loader {
 public:
  Loader(JobModel& job, JobFacts& facts, JobSettings& settings, JobReportFields& fields, DebugFile* trace)
      : job_(job), facts_(facts), settings_(settings), binder_(fields, job, facts, settings), trace_(trace) {}

  bool Run(const char* path);

 private:
  // Has to be true before Trace is called, because Trace writes through trace_ without testing it
  // for null.
  bool Tracing() const { return trace_ && trace_->IsEnabled(); }
  // The attribute lets the compiler check the arguments against the format. Its positions are 3
  // and 4 because the hidden this pointer counts as the first argument.
  void Trace(bool newline, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Takes only the kind and the product index from the record and reads the values from job_, so
  // it must run after the collector has stored them and before the next record replaces them.
  void TraceRecord(const CollectedRecord& r);
  void TraceOnly(int id);
  // The whole part (towards zero) of a number the trace prints as an
  // integer, worked out from the field `field` (value `fieldValue`) of record
  // `id`. A number no int holds (NaN, infinite or beyond the int range) is
  // held within the range, and the record is reported once.
  int TracedWhole(double value, int id, const char* field, double fieldValue);
  int TracedWhole(double value, int id, const char* field) { return TracedWhole(value, id, field, value); }

  JobModel& job_;
  JobFacts& facts_;
  JobSettings& settings_;
  JobReportBinder binder_;
  DebugFile* trace_;
  KFX_FDATInputFile in_;
  bool reported_ = false;  // the current record was reported for a number beyond its limit
};

int Loader::TracedWhole(double value, int id, const char* field, double fieldValue) {
  // Its whole part fits an int (NaN fails both tests).
  const bool held = value > -2147483649.0 && value < 2147483648.0;
  // The flag limits the message to one per record, however many of its numbers are out of range.
  // The message shows the stored field, not the value worked out from it.
  if (!held && !reported_) {
    reported_ = true;
    const char* name = FDAT_RecordName(static_cast<uint16_t>(id));
    theProgramServices.DebugPrintf("FDAT Record Error: %s holds a number beyond its limit: %s=%g", name ? name : "",
                                   field, fieldValue);
  }
  return coverage::TruncateToInt(value);
}

// With newline false the line stays open and the next call continues it, which is how the longer
// records are put together from several calls.
void Loader::Trace(bool newline, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buf[2048];
  KFX_VFormat(buf, sizeof buf, format, args);
  va_end(args);
  trace_->Write(buf, newline);
}

bool Loader::Run(const char* path) {
  // These three are reset before the path is tested, so a load that fails has changed them
  // already, while the job model still holds the earlier job.
  facts_.boundaryId = 0xFFFFFFFF;
  facts_.multiColorAvailable = false;
  facts_.hasWeatherData = false;

  if (!path) return false;
  // Given a null buffer, realpath allocates the result, which must be released with free. It
  // follows symbolic links, returns an absolute path and fails when the file does not exist.
  char* resolved = ::realpath(path, nullptr);
  if (!resolved) return false;
  std::string fullPath = resolved;
  std::free(resolved);
  if (!KFX_IsRegularFile(fullPath)) return false;
  if (!in_.Open(fullPath.c_str())) return false;
  // An absolute path has at least one slash, so rfind finds one and the name is what follows the
  // last.
  const std::string fileName = fullPath.substr(fullPath.rfind('/') + 1);
  const std::string prgName = Str(in_.ProgramName()), prgVersion = Str(in_.ProgramVersion());
  const double formatVersion = FDAT_VersionNumber(in_.FormatVersion());

  theProgramServices.DebugPrintf("\nFDAT File:  %s", fileName.c_str());
  theProgramServices.DebugPrintf("(Source, Version):  %s, %s", prgName.c_str(), prgVersion.c_str());
  facts_.jobLogPath = fullPath;
  if (Tracing())
    Trace(true,
          "FILEHDR fdatfileName=%s; initProgram.prgName=%s; initProgram.prgVersion=%s; initHeader.fileType=%s; "
          "initHeader.fdatVersion=%s; ",
          fileName.c_str(), prgName.c_str(), prgVersion.c_str(), Str(in_.FileType()).c_str(),
          Str(in_.FormatVersion()).c_str());
  binder_.BindFile(fileName, prgVersion, JobReportBinder::Now());

  // Reached only once the file is open, so a path that cannot be read does not wipe the job loaded
  // before. Assigning in place keeps the references held by the binder valid.
  job_ = JobModel();
  facts_.chainingActive = false;
  facts_.chainMaster = -1;
  facts_.hasSensorData = false;
  JobRecordCollector collector(job_, facts_, formatVersion);
  WorkedExtents worked;
  int calls = 0, notHandled = 0;
  for (;;) {
    int id = in_.LoadNext();
    // Counted before the test for the end, so the total includes the call that returned 0: a log
    // of 10 records gives IdsTotal=11.
    ++calls;
    if (id == 0) break;
    reported_ = false;
    worked.Feed(id, in_);
    const CollectedRecord record = collector.Collect(id, in_);
    // Done before the binder and the trace see the record, so both get the colours that will be
    // used. With the override on, the user's colours replace those of the log in the model; with
    // it off, the settings take over the log's colours.
    if (record.kind == CollectedRecord::kMisc) {
      FDAT_APPLRPT_MISC& m = job_.misc;
      if (settings_.colorOverride) {
        m.colorHigh = settings_.colors.high;
        m.colorOk = settings_.colors.ok;
        m.colorLow = settings_.colors.low;
      } else {
        settings_.colors = {m.colorHigh, m.colorOk, m.colorLow};
      }
    }
    binder_.Bind(record, formatVersion);
    if (IsTracedOnly(id)) {
      TraceOnly(id);
    } else if (IsReportRecord(id)) {
      if (Tracing()) TraceRecord(record);
    } else {
      // Counts ids found in neither list. The closing trace line prints this number as IDsCorrupt,
      // although the records themselves may be intact.
      ++notHandled;
    }
  }

  // A log without products or booms is only noted in the program's log; the load still succeeds
  // and the job is marked as loaded.
  if (job_.ProductCount() < 1) theProgramServices.DebugPrint("FDAT file contained no products.");
  if (job_.boomCount < 1) theProgramServices.DebugPrint("FDAT file contained no booms.");
  job_.loaded = true;
  if (Tracing()) {
    Trace(true, "IDNONE isDone=%d; job.productCount=%d, reportBoomCount=%d; reportIsLoaded=%d", 1,
          job_.ProductCount(), job_.boomCount, 1);
    Trace(true, "IDHEAD IdsTotal=%d; IDsCorrupt=%d, reportBoomCount=%d; reportIsLoaded=%d", calls, notHandled,
          job_.boomCount, 1);
  }
  in_.Close();
  // The facts are filled before BindSpeed, which takes no argument and has only the objects the
  // binder was built with to work from.
  facts_.extents = worked.Extents();
  facts_.averageSpeed = worked.AverageSpeed();
  binder_.BindSpeed();
  // Each successful load sets the choice back to what this log offers, replacing what was set for
  // an earlier job.
  settings_.multiColor = facts_.multiColorAvailable;
  return true;
}

void Loader::TraceRecord(const CollectedRecord& r) {
  switch (r.kind) {
    case CollectedRecord::kJobClose: {
      const std::string start = JobReportBinder::JobTime(job_.jobClose.start);
      const std::string end = JobReportBinder::JobTime(job_.jobClose.end);
      Trace(false, "JOBCLS ProductCount=%d; StartTime=%s; ", job_.jobClose.productCount, start.c_str());
      Trace(true, "EndTime=%s", end.c_str());
      break;
    }
    case CollectedRecord::kCustomer: {
      const FDAT_APPLRPT_CUSTOMER& c = job_.customer;
      Trace(true, "CUSTMR Customer.Name=%s; Customer.Address=%s; Customer.Number=%s", Str(FDAT_Text(c.name)).c_str(),
            Str(FDAT_Text(c.address)).c_str(), Str(FDAT_Text(c.number)).c_str());
      break;
    }
    case CollectedRecord::kApplicator: {
      const FDAT_APPLRPT_APPLICATOR& a = job_.applicator;
      Trace(true, "OPERTR Operator.Name=%s; Operator.Address=%s; Operator.License=%s", Str(FDAT_Text(a.name)).c_str(),
            Str(FDAT_Text(a.address)).c_str(), Str(FDAT_Text(a.licence)).c_str());
      break;
    }
    case CollectedRecord::kFieldCondition: {
      const FDAT_APPLRPT_FLDCOND& f = job_.fieldCondition;
      Trace(true, "FLDCND Field.ApplicaionType=%s; Field.SoilCondition=%s; Field.Moisture=%s",
            Str(FDAT_Text(f.applicationType)).c_str(), Str(FDAT_Text(f.soilCondition)).c_str(),
            Str(FDAT_Text(f.moisture)).c_str());
      break;
    }
    case CollectedRecord::kFieldInfo: {
      const FDAT_APPLRPT_FLDINFO& f = job_.fieldInfo;
      Trace(true, "FLDINF Field.Name=%s; Field.Section=%s; Field.County=%s; Field.Township=%s; Field.Crop=%s; Field.Area=%s",
            Str(FDAT_Text(f.name)).c_str(), Str(FDAT_Text(f.section)).c_str(), Str(FDAT_Text(f.county)).c_str(),
            Str(FDAT_Text(f.township)).c_str(), Str(FDAT_Text(f.crop)).c_str(), Str(FDAT_Text(f.area)).c_str());
      break;
    }
    case CollectedRecord::kMisc: {
      const FDAT_APPLRPT_MISC& m = job_.misc;
      // The colours are printed as decimal numbers, so 0xFF00FF would appear as 16711935.
      Trace(true, "MISC01 Equipment.TipSize=%s; Notes.Notes=%s; rateHiColor=%d; rateOkColor=%d; rateLowColor=%d",
            Str(FDAT_Text(m.tipSize)).c_str(), Str(FDAT_Text(m.notes)).c_str(), static_cast<int>(m.colorHigh),
            static_cast<int>(m.colorOk), static_cast<int>(m.colorLow));
      break;
    }
    case CollectedRecord::kWeather: {
      const FDAT_APPLRPT_WEATHER& w = job_.weather;
      Trace(true,
            "WEATHR Weather.ObservationTime=%s; Weather.Temperature=%s; Weather.WindSpeed=%s; Weather.Humidity=%s; "
            "Weather.Direction=%s",
            Str(FDAT_Text(w.observationTime)).c_str(), Str(FDAT_Text(w.temperature)).c_str(),
            Str(FDAT_Text(w.windSpeed)).c_str(), Str(FDAT_Text(w.humidity)).c_str(),
            Str(FDAT_Text(w.windDirection)).c_str());
      break;
    }
    case CollectedRecord::kProduct: {
      // The index starts at 0 and the printed product number at 1.
      const int j = r.product;
      const FDAT_PRODUCT_INFORMATION& p = job_.products[static_cast<std::size_t>(j)];
      Trace(false, "PRODCT Product #%u; Product.Title=%s; Product.Name=%s; ", static_cast<unsigned>(j + 1),
            binder_.ProductTitle(j).c_str(), Str(FDAT_Text(p.name)).c_str());
      // The area is stored in square metres. With units at 2, 25000 is printed as 2.5 Hectares;
      // any other value of units gives acres.
      if (settings_.units == 2) {
        Trace(false, "Product.AppliedArea=%0.1lf Hectares; ", p.appliedArea / kSquareMetresPerHectare);
      } else {
        Trace(false, "Product.AppliedArea=%0.1lf Acres; ", p.appliedArea / kSquareMetresPerAcre);
      }
      Trace(true, "Product.Manufacturer=%s; Product.EPA#=%s; Product.TargetPests=%s; Product.NH3TankNumber=%s; ",
            Str(FDAT_Text(p.manufacturer)).c_str(), Str(FDAT_Text(p.epaNumber)).c_str(),
            Str(FDAT_Text(p.targetPests)).c_str(), Str(FDAT_Text(p.tankNumber)).c_str());
      if (p.isMix) {
        // Every ingredient slot of a mix gets a line, including those with empty texts.
        for (int i = 0; i < FDAT_INGREDIENTS; ++i) {
          const FDAT_INGREDIENT& g = p.ingredients[i];
          const int n = i + 1;
          Trace(true,
                "PRODMX Mix.Name.%d=%s; Mix.Manufacturer.%d=%s; Mix.EPA#.%d=%s; Mix.TargetPests.%d=%s; "
                "Mix.Ratio.%d=%s; ",
                n, Str(FDAT_Text(g.name)).c_str(), n, Str(FDAT_Text(g.manufacturer)).c_str(), n,
                Str(FDAT_Text(g.epaNumber)).c_str(), n, Str(FDAT_Text(g.targetPests)).c_str(), n,
                Str(FDAT_Text(g.ratio)).c_str());
        }
      }
      break;
    }
    case CollectedRecord::kBoom: {
      // The boom just collected is the last one in the array, so this relies on boomCount being at
      // least 1 and already counting it.
      const FDAT_APPLRPT_BOOM& b = job_.booms[job_.boomCount - 1];
      Trace(true, "RPBOOM Boom=%d; width=%.2f; right=%.2f; fore=%.2f; BoomCountMax=%d;", job_.boomCount, b.width,
            b.rightOffset, b.forwardOffset, FDAT_MAX_BOOMS);
      break;
    }
    case CollectedRecord::kBoomOverLimit:
      Trace(true, "RPBOOM ReportBoomCount=%d; BoomCountMax=%d; FDAT BOOM EXCEEDED LIMIT", job_.boomCount,
            FDAT_MAX_BOOMS);
      break;
    case CollectedRecord::kProductChain: {
      const FDAT_PRODCHAIN& chain = job_.productChain;
      Trace(true, "PRDCHN masterProd=%d; prodChainSeqArray={%d,%d,%d,%d,%d}; ", chain.master, chain.inChain[0],
            chain.inChain[1], chain.inChain[2], chain.inChain[3], chain.inChain[4]);
      break;
    }
    case CollectedRecord::kStationWeather: {
      const FDAT_JOBDATA_WEATHERDATA& w = job_.stationWeather;
      // C++ does not fix the order in which the arguments of a call are evaluated, so the numbers
      // are worked out in separate statements rather than inside the Trace call.
      constexpr int kId = FDAT_ID_JOBDATA_WEATHERDATA;
      // In the order of the line, so that the first number beyond its limit is the one reported.
      const int temperature = TracedWhole(w.temperature, kId, "temperature");
      const int humidity = TracedWhole(w.humidity, kId, "relativeHumidity");
      const int dewPoint = TracedWhole(w.dewPoint, kId, "dewPoint");
      const int pressure = TracedWhole(w.pressure, kId, "barometricPressure");
      const int windSpeed = TracedWhole(w.windSpeed, kId, "windSpeed");
      const int windGust = TracedWhole(w.windGust, kId, "windHighestGust");
      const int windDirection = TracedWhole(w.windDirection, kId, "windDirection");
      Trace(true,
            " IDWTHR temperature = %d , relativeHumidity = %d , dewPoint = %d , barometricPressure = %d, windSpeed = "
            "%d, windHighestGust = %d, windDirection = %d",
            temperature, humidity, dewPoint, pressure, windSpeed, windGust, windDirection);
      break;
    }
    default:
      break;
  }
}

void Loader::TraceOnly(int id) {
  // Without tracing nothing here is read or converted, so the reports of numbers beyond their
  // limit, which come from TracedWhole, appear only while tracing is on.
  if (!Tracing()) return;
  // Copies the current record into a struct of the type the case needs. WorkedExtents may have
  // read the same record already; reading does not use it up.
  auto copy = [this](auto& record) { return in_.GetRecord(record); };
  switch (id) {
    case KFX_FDAT_ID_SRI_UNIT: {
      FDAT_SRI_UNIT u;
      if (copy(u))
        Trace(true, " GRNSKRU manufacture = %s; model = %s; serialNumber = %s, firmwareVersion = %s; ",
              Str(FDAT_Text(u.manufacturer)).c_str(), Str(FDAT_Text(u.model)).c_str(),
              Str(FDAT_Text(u.serialNumber)).c_str(), Str(FDAT_Text(u.firmwareVersion)).c_str());
      break;
    }
    case KFX_FDAT_ID_SRI_CONSTANTS: {
      FDAT_SRI_CONSTANTS c;
      if (copy(c)) Trace(true, c.enabled ? "GRNSKRC GRNSKREnable = true " : "GRNSKRC GRNSKREnable = false ");
      break;
    }
    case KFX_FDAT_ID_SRI_CURRENTDATA: {
      FDAT_SRI_CURRENTDATA d;
      if (copy(d)) Trace(true, " GRNSKRD CURRENTDATA = %f; ", static_cast<double>(d.reading));
      break;
    }
    case FDAT_ID_SCOUTHDR: {
      FDAT_SCOUTHDR h;
      copy(h);
      Trace(true, "SCTHDR name=%s; pointCount=%d; type=%d; refID=%d;", Str(FDAT_Text(h.name)).c_str(), h.pointCount,
            static_cast<int>(h.typeFlags), static_cast<int>(h.referenceId));
      break;
    }
    case FDAT_ID_SCOUTPOINT: {
      FDAT_SCOUTPOINT p;
      // The position is printed as stored, without the conversion to degrees that the GPS line
      // makes.
      if (copy(p)) Trace(true, "SCTPNT scoutPoint.Lat=%.6f; scoutPoint.Lon=%.6f", p.latitude, p.longitude);
      break;
    }
    case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
      FDAT_CONSOLE_BOOMEVENT e;
      if (copy(e)) Trace(true, "BEVENT boomID=%d; eventType=%d", e.boom, e.event);
      break;
    }
    case KFX_FDAT_ID_CONSOLE_RATETARGET:
    // Target and actual rates share one record layout, so only the id tells which line to print.
    case KFX_FDAT_ID_CONSOLE_RATEACTUAL: {
      FDAT_CONSOLE_RATE rate;
      if (!copy(rate)) break;
      if (id == KFX_FDAT_ID_CONSOLE_RATETARGET) {
        Trace(true, "RTTRGT productID=%d; targetRate=%.2f", rate.product, static_cast<double>(rate.rate));
      } else {
        Trace(true, "RTACTL productID=%d; actualRate=%.2f", rate.product, static_cast<double>(rate.rate));
      }
      break;
    }
    case KFX_FDAT_ID_GPS_SOLUTION: {
      FDAT_GPS_SOLUTION g;
      if (!copy(g)) break;
      const double time = g.time, speed = g.speed, heading = g.heading;
      // Half a millisecond is added so that a time stored slightly below a whole second does not
      // lose that second when cut: 45295.9999 becomes 45296.0004 and prints as 12:34:56, not
      // 12:34:55.
      const double t = time + 0.0005;
      const int hours = TracedWhole(t / 3600.0, id, "Time", time);
      // Multiplying by 3600.0 keeps the sum in floating point, so an hours value held at the end
      // of the int range cannot overflow. For 45296 seconds, hours is 12, the remaining 2096
      // seconds give 34 minutes, and 56 seconds are left.
      const int minutes = TracedWhole((t - hours * 3600.0) / 60.0, id, "Time", time);
      double seconds = t - hours * 3600.0 - minutes * 60.0;
      if (seconds > 59.999) seconds = 0;
      const int wholeSeconds = TracedWhole(seconds, id, "Time", time);
      // Speed is stored in metres per second and heading in radians. Both are cut, not rounded:
      // 8.9 metres per second is about 19.9 mph and prints as 19.
      const int mph = TracedWhole(speed / kMetresPerSecondPerMph, id, "Speed", speed);
      const int degrees = TracedWhole(heading / kRadiansPerDegree, id, "Direction", heading);
      Trace(true,
            "GPSPOS Time=%02d:%02d:%02d; Altitude=%02f; Speed=%003d; Direction=%003d; Latitude=%.6f; Longitude=%.6f; ",
            hours, minutes, wholeSeconds, static_cast<double>(g.altitude) / kMetresPerFoot, mph, degrees,
            g.latitude / kRadiansPerDegree, g.longitude / kRadiansPerDegree);
      break;
    }
    case FDAT_ID_JOBPAUSE: Trace(true, "JOBPAU pauseLoading=%d", 1); break;
    case FDAT_ID_JOBRESUME: Trace(true, "JOBRES pauseLoading=%d", 0); break;
    default: break;
  }
}

}  // namespace

// Each call uses a new Loader, so no open file or error flag carries over from an earlier load.
// The result is false only when the path cannot be resolved, is not a regular file or does not
// open.
bool LoadJobLog(const char* path, JobModel& job, JobFacts& facts, JobSettings& settings, JobReportFields& fields,
                DebugFile* trace) {
  return Loader(job, facts, settings, fields, trace).Run(path);
}
