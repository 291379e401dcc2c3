// The job side of the report: reading a job log into the job model and the
// report's values, and appending edited job records to the job log.

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/string_table.h"
#include "jobdata/job_rules.h"
#include "joblog/fdat_input_file.h"
#include "joblog/fdat_output_file.h"
#include "report/template.h"

namespace TALVO::REPORT {

namespace {

// Divisors that turn stored values into shown ones: radians into degrees, square metres into
// acres, metres per second into km/h or mph. For example, 5 m/s divided by 0.2777778 is 18 km/h.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSquareMetresPerAcre = 4046.8564224;
constexpr double kMpsPerKph = 0.2777778;
constexpr double kMpsPerMph = 0.44704;
// Uses a 12-hour clock, so hour 14 shows as 02 with PM and hour 0 as 12 with AM.
constexpr const char kDateFormat[] = "%b %d, %Y, %I:%M:%S %p";

// A string view need not end in a zero byte; the copy provides the terminated text that c_str()
// and the %s formats need.
std::string Str(std::string_view text) { return std::string(text); }

// strftime in the C locale, so month names and AM/PM stay English.
std::string FormatTime(const std::tm& tm) {
  // Created on the first call and kept for the life of the process, so repeated formatting does
  // not allocate a locale each time.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[64];
  // strftime_l returns 0 when the text does not fit, which gives an empty string here.
  std::size_t n = strftime_l(buf, sizeof buf, kDateFormat, &tm, cLocale);
  return std::string(buf, n);
}

// A job time; a missing or impossible one shows as the zero time.
std::string FormatJobTime(const FDAT_SYSTEMTIME& t) {
  // All fields are checked before use, because the time comes straight from a record. A second of
  // 60 is accepted, as a leap second has that value.
  bool valid = t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 &&
               t.minute <= 59 && t.second <= 60;
  std::tm tm{};
  if (valid) {
    // std::tm counts years from 1900 and months from 0, so year 2000, month 3 is stored as 100 and
    // 2.
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // The remainder keeps the weekday within 0 to 6; the date format does not print it.
    tm.tm_wday = t.dayOfWeek % 7;
  } else {
    // The zero time is the Unix epoch in local time, so west of Greenwich it shows as the evening
    // before.
    std::time_t zero = 0;
    localtime_r(&zero, &tm);
  }
  return FormatTime(tm);
}

// Run uses this as the provisional start and end of the report until a job close record supplies
// the real times.
std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FormatTime(tm);
}

// The GPS extents of the worked positions and the average working speed,
// gathered record by record as the job log is loaded. Positions count only
// while not paused and with at least one boom on; scouting points always
// count.
class WorkedExtents {
 public:
  // Takes each record before its own handler does, reading the current record from the file
  // itself. State carries over from record to record, so records must arrive in file order.
  void Feed(int id, KFX_FDATInputFile& in) {
    switch (id) {
      case FDAT_ID_JOBPAUSE: paused_ = true; break;
      case FDAT_ID_JOBRESUME: paused_ = false; break;
      case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
        FDAT_CONSOLE_BOOMEVENT e;
        // The order of the tests matters: the boom number is read only after GetRecord has filled
        // the event, and it must be in range before it indexes boomOn_. Boom events during a pause
        // are ignored, so the states from before the pause stay in force.
        if (paused_ || !in.GetRecord(e) || e.boom >= FDAT_MAX_BOOMS) break;
        // Only a change of state moves the count. The events on, on, off for one boom give counts
        // of 1, 1 and 0, so a repeated event cannot throw the count off.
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
        // The cheap tests come first, so the record is not read when the position would not count
        // anyway.
        if (paused_ || onCount_ == 0 || !in.GetRecord(g)) break;
        extents_.Extend(g.latitude, g.longitude);
        speedSum_ += static_cast<double>(g.speed);
        ++count_;
        break;
      }
      case FDAT_ID_SCOUTPOINT: {
        FDAT_SCOUTPOINT p;
        // Scouting points widen the extents only; they add nothing to the speed average.
        if (in.GetRecord(p)) extents_.Extend(p.latitude, p.longitude);
        break;
      }
      default: break;
    }
  }
  const GpsExtents& Extents() const { return extents_; }
  // Returns 0 when no position counted, which avoids a division by zero. Speeds of 2 and 4 m/s
  // give 3.
  double AverageSpeed() const { return count_ > 0 ? speedSum_ / static_cast<double>(count_) : 0.0; }

 private:
  GpsExtents extents_;
  bool boomOn_[FDAT_MAX_BOOMS] = {};
  // Equals the number of true entries in boomOn_; Feed changes the two together.
  int onCount_ = 0;
  bool paused_ = false;
  double speedSum_ = 0;
  long count_ = 0;
};

}  // namespace

// One run of the loading pass over a job log.
class TEMPLATE::JobLoader {
 public:
  // Keeps references to the report and its job, so a loader must not outlive the report.
  explicit JobLoader(TEMPLATE& report) : r_(report), job_(*report.job_) {}

  bool Run(const char* path);

 private:
  // Callers ask this before Trace, so that the argument strings are not built when tracing is off.
  bool Tracing() const { return r_.trace_->IsEnabled(); }
  // The attribute lets the compiler check the arguments against the format. The format is
  // parameter 3 because the implicit object pointer counts as the first.
  void Trace(bool newline, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void SetReport(const char* key, const std::string& text) { r_.page_.items.SetText(key, text.c_str()); }
  // Fills the record from the current one and tells whether it came in full. With a name, a size
  // mismatch is also reported as a warning; a null name keeps it quiet.
  template <class T>
  bool Copy(T& record, const char* warningName) {
    bool full = in_.GetRecord(record);
    if (!full && warningName) FDAT_WarnSizeChange(warningName);
    return full;
  }

  void JobClose();
  void Customer();
  void Applicator();
  void FieldCondition();
  void FieldInfo();
  void Misc();
  void Weather();
  void Product();
  void Boom();
  void BoomOffset();
  void ProductChain();
  void StationWeather();
  void TraceOnly(int id);

  TEMPLATE& r_;
  JobModel& job_;
  KFX_FDATInputFile in_;
  // Decides in FieldInfo whether the boundary fields are used.
  double formatVersion_ = 0;
  // The slot the next product record goes to. Each job close sets it back to 0.
  int productIndex_ = 0;
  // Set once a boom record has been stored, so that the next job close knows the boom list has
  // been read.
  bool boomsSeen_ = false;
  // Once set, later boom and boom offset records are ignored and the product list is no longer
  // resized.
  bool boomsComplete_ = false;
};

// Passing false for newline leaves the trace line open, so one line can be put together by several
// calls.
void TEMPLATE::JobLoader::Trace(bool newline, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buf[2048];
  KFX_VFormat(buf, sizeof buf, format, args);
  va_end(args);
  r_.trace_->Write(buf, newline);
}

// Opens the log, resets the job, then hands each record to the extents gatherer and to its handler
// until the file ends. A failure before the file is open leaves the previous job and its path in
// place, although the three values below are already reset.
bool TEMPLATE::JobLoader::Run(const char* path) {
  r_.boundaryId_ = 0xFFFFFFFF;
  r_.multiColorAvailable_ = false;
  r_.hasWeatherData_ = false;

  if (!path) return false;
  // realpath yields an absolute path without symbolic links, so the stored path still holds if the
  // working directory changes. It also fails for a path that does not exist. The buffer it
  // allocates must be released with free.
  char* resolved = ::realpath(path, nullptr);
  if (!resolved) return false;
  std::string fullPath = resolved;
  std::free(resolved);
  struct stat st;
  // Directories, pipes and devices are turned away before any attempt to open them as a job log.
  if (::stat(fullPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!in_.Open(fullPath.c_str())) return false;
  // The resolved path is absolute and so contains a slash: "/jobs/a.log" gives "a.log".
  const std::string fileName = fullPath.substr(fullPath.rfind('/') + 1);
  const std::string prgName = Str(in_.ProgramName()), prgVersion = Str(in_.ProgramVersion());
  formatVersion_ = FDAT_VersionNumber(in_.FormatVersion());

  theProgramServices.DebugPrintf("\nFDAT File:  %s", fileName.c_str());
  theProgramServices.DebugPrintf("(Source, Version):  %s, %s", prgName.c_str(), prgVersion.c_str());
  SetReport("Title.File", fileName);
  SetReport("Title.Version", prgVersion);
  // Set only after the file has opened, because SaveJobRecords later appends to this path.
  r_.jobLogPath_ = fullPath;
  if (Tracing())
    Trace(true,
          "FILEHDR fdatfileName=%s; initProgram.prgName=%s; initProgram.prgVersion=%s; initHeader.fileType=%s; "
          "initHeader.fdatVersion=%s; ",
          fileName.c_str(), prgName.c_str(), prgVersion.c_str(), Str(in_.FileType()).c_str(),
          Str(in_.FormatVersion()).c_str());
  const std::string now = NowText();
  SetReport("Title.StartDate", now);
  SetReport("Title.EndDate", now);

  // Clears what an earlier load left behind; from here on the records of this log fill the model.
  job_ = JobModel();
  WorkedExtents worked;
  // calls includes the final call that returns 0, so a log of 10 records gives 11. notHandled
  // counts records whose id has no case below.
  int calls = 0, notHandled = 0;
  for (;;) {
    int id = in_.LoadNext();
    ++calls;
    if (id == 0) break;
    // Runs before the handler, so pauses, boom events and positions are taken into account even
    // though their cases below only trace.
    worked.Feed(id, in_);
    switch (id) {
      case FDAT_ID_JOBCLOSE: JobClose(); break;
      case FDAT_ID_APPLRPT_CUSTOMER: Customer(); break;
      case FDAT_ID_APPLRPT_APPLICATOR: Applicator(); break;
      case FDAT_ID_APPLRPT_FLDCOND: FieldCondition(); break;
      case FDAT_ID_APPLRPT_FLDINFO: FieldInfo(); break;
      case FDAT_ID_APPLRPT_MISC: Misc(); break;
      case FDAT_ID_APPLRPT_WEATHER: Weather(); break;
      case APPREPORT_PRODUCT_INFORMATION: Product(); break;
      case FDAT_ID_APPLRPT_BOOM: Boom(); break;
      case FDAT_ID_APPLRPT_BOOMOFFSET: BoomOffset(); break;
      case FDAT_ID_PRODCHAIN: ProductChain(); break;
      case FDAT_ID_JOBDATA_WEATHERDATA: StationWeather(); break;
      // These ids change nothing in the job model. The sensor ids do set a flag in TraceOnly, so
      // they must reach it even with tracing off.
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
      case FDAT_ID_JOBRESUME: TraceOnly(id); break;
      default: ++notHandled; break;
    }
  }

  // A log without products or booms is only noted in the debug output; the load still succeeds.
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
  // Extents and average speed are known only after the last record, so they are handed over once
  // the loop has ended.
  r_.SetExtentsAndSpeed(worked.Extents(), worked.AverageSpeed());
  // The report starts in multi-colour whenever at least one product section allows it. Product
  // sets that flag during the loop.
  r_.multiColor_ = r_.multiColorAvailable_;
  return true;
}

// A log may hold several sets of report records, since SaveJobRecords appends a new one beginning
// with a job close. At the first job close the product list is sized and the boom count set to 0.
// At the next one after booms were read, the list is sized once more and then frozen with the
// booms. Product records keep overwriting their slots, so the last set read wins.
void TEMPLATE::JobLoader::JobClose() {
  Copy(job_.jobClose, "FDAT_ID_JOBCLOSE");
  const int count = FDAT_JobProductCount(job_.jobClose);
  if (!boomsComplete_) {
    // The layout's sections are grown before the product records that follow look for them.
    r_.SetProductCount(count);
    job_.products.assign(static_cast<std::size_t>(count), FDAT_PRODUCT_INFORMATION{});
    if (boomsSeen_) {
      boomsComplete_ = true;
    } else {
      job_.boomCount = 0;
    }
  }
  // Product records carry on from the first slot again, so those after this job close replace the
  // earlier ones.
  productIndex_ = 0;
  const std::string start = FormatJobTime(job_.jobClose.start), end = FormatJobTime(job_.jobClose.end);
  SetReport("Title.StartDate", start);
  SetReport("Title.EndDate", end);
  if (Tracing()) {
    Trace(false, "JOBCLS ProductCount=%d; StartTime=%s; ", job_.jobClose.productCount, start.c_str());
    Trace(true, "EndTime=%s", end.c_str());
  }
}

void TEMPLATE::JobLoader::Customer() {
  // The reference points into the job model, so reading the record also stores it for a later
  // save. If the record occurs again, the later one replaces both the model's copy and the report
  // texts.
  FDAT_APPLRPT_CUSTOMER& c = job_.customer;
  Copy(c, "FDAT_ID_APPLRPT_CUSTOMER");
  const std::string name = Str(FDAT_Text(c.name)), address = Str(FDAT_Text(c.address)),
                    number = Str(FDAT_Text(c.number));
  SetReport("Customer.Name", name);
  SetReport("Customer.Address", address);
  SetReport("Customer.Number", number);
  if (Tracing())
    Trace(true, "CUSTMR Customer.Name=%s; Customer.Address=%s; Customer.Number=%s", name.c_str(), address.c_str(),
          number.c_str());
}

void TEMPLATE::JobLoader::Applicator() {
  FDAT_APPLRPT_APPLICATOR& a = job_.applicator;
  Copy(a, "FDAT_ID_APPLRPT_APPLICATOR");
  const std::string name = Str(FDAT_Text(a.name)), address = Str(FDAT_Text(a.address)),
                    licence = Str(FDAT_Text(a.licence));
  SetReport("Operator.Name", name);
  SetReport("Operator.Address", address);
  SetReport("Operator.License", licence);
  if (Tracing())
    Trace(true, "OPERTR Operator.Name=%s; Operator.Address=%s; Operator.License=%s", name.c_str(), address.c_str(),
          licence.c_str());
}

void TEMPLATE::JobLoader::FieldCondition() {
  FDAT_APPLRPT_FLDCOND& f = job_.fieldCondition;
  Copy(f, "FDAT_ID_APPLRPT_FLDCOND");
  const std::string type = Str(FDAT_Text(f.applicationType)), soil = Str(FDAT_Text(f.soilCondition)),
                    moisture = Str(FDAT_Text(f.moisture));
  // The keys are matched to layout items by name, so this spelling has to agree with the one in
  // the layout; changing only one side would leave the text unset.
  SetReport("Field.ApplicaionType", type);
  SetReport("Field.SoilCondition", soil);
  SetReport("Field.Moisture", moisture);
  if (Tracing())
    Trace(true, "FLDCND Field.ApplicaionType=%s; Field.SoilCondition=%s; Field.Moisture=%s", type.c_str(),
          soil.c_str(), moisture.c_str());
}

void TEMPLATE::JobLoader::FieldInfo() {
  FDAT_APPLRPT_FLDINFO& f = job_.fieldInfo;
  Copy(f, "FDAT_ID_APPLRPT_FLDINFO");
  const std::string name = Str(FDAT_Text(f.name)), section = Str(FDAT_Text(f.section)),
                    county = Str(FDAT_Text(f.county)), township = Str(FDAT_Text(f.township)),
                    crop = Str(FDAT_Text(f.crop)), area = Str(FDAT_Text(f.area));
  SetReport("Field.Name", name);
  SetReport("Field.Section", section);
  SetReport("Field.County", county);
  SetReport("Field.Township", township);
  SetReport("Field.Crop", crop);
  SetReport("Field.Area", area);
  // Only format versions above 0.1 carry the boundary fields.
  if (formatVersion_ > 0.1) {
    // Only here does the boundary identifier get a value from the log; otherwise it keeps the
    // 0xFFFFFFFF set by Run.
    SetReport("Field.BoundaryArea", Str(FDAT_Text(f.boundaryArea)));
    r_.boundaryId_ = f.boundaryId;
  } else {
    SetReport("Field.BoundaryArea", "N/A");
  }
  if (Tracing())
    Trace(true, "FLDINF Field.Name=%s; Field.Section=%s; Field.County=%s; Field.Township=%s; Field.Crop=%s; Field.Area=%s",
          name.c_str(), section.c_str(), county.c_str(), township.c_str(), crop.c_str(), area.c_str());
}

void TEMPLATE::JobLoader::Misc() {
  FDAT_APPLRPT_MISC& m = job_.misc;
  Copy(m, "FDAT_ID_APPLRPT_MISC");
  const std::string tip = Str(FDAT_Text(m.tipSize)), notes = Str(FDAT_Text(m.notes));
  SetReport("Equipment.TipSize", tip);
  SetReport("Notes.Notes", notes);
  // With the override on, the user's colours replace those in the job, so a later save writes them
  // too. Without it, the job's colours become the report's. Product paints legends from the
  // report's colours, so a product read before this record gets the colours in force at that time.
  if (r_.colorOverride_) {
    m.colorHigh = r_.colors_.high;
    m.colorOk = r_.colors_.ok;
    m.colorLow = r_.colors_.low;
  } else {
    r_.colors_ = {m.colorHigh, m.colorOk, m.colorLow};
  }
  if (Tracing())
    Trace(true, "MISC01 Equipment.TipSize=%s; Notes.Notes=%s; rateHiColor=%d; rateOkColor=%d; rateLowColor=%d",
          tip.c_str(), notes.c_str(), static_cast<int>(m.colorHigh), static_cast<int>(m.colorOk),
          static_cast<int>(m.colorLow));
}

void TEMPLATE::JobLoader::Weather() {
  // These are texts shown as they stand in the record. Numeric readings from a weather station
  // arrive in a separate record, handled by StationWeather.
  FDAT_APPLRPT_WEATHER& w = job_.weather;
  Copy(w, "FDAT_ID_APPLRPT_WEATHER");
  const std::string time = Str(FDAT_Text(w.observationTime)), temperature = Str(FDAT_Text(w.temperature)),
                    wind = Str(FDAT_Text(w.windSpeed)), humidity = Str(FDAT_Text(w.humidity)),
                    direction = Str(FDAT_Text(w.windDirection));
  SetReport("Weather.ObservationTime", time);
  SetReport("Weather.Temperature", temperature);
  SetReport("Weather.WindSpeed", wind);
  SetReport("Weather.Humidity", humidity);
  SetReport("Weather.Direction", direction);
  if (Tracing())
    Trace(true,
          "WEATHR Weather.ObservationTime=%s; Weather.Temperature=%s; Weather.WindSpeed=%s; Weather.Humidity=%s; "
          "Weather.Direction=%s",
          time.c_str(), temperature.c_str(), wind.c_str(), humidity.c_str(), direction.c_str());
}

// Stores the record in the next product slot, then fills the product's section and mix section
// from it. It relies on earlier records: the job close for the number of slots, the chain for the
// title and the misc record for the colours.
void TEMPLATE::JobLoader::Product() {
  const int j = productIndex_;
  // Surplus records are dropped. So are products that come before the first job close, when the
  // list is still empty.
  if (j >= job_.ProductCount()) return;
  FDAT_PRODUCT_INFORMATION& p = job_.products[static_cast<std::size_t>(j)];
  // Applies only when the record did not come in full and its mask has no bit set; the mask then
  // gets all 32 bits. A full record with an empty mask is kept as it is.
  if (!Copy(p, "APPREPORT_PRODUCT_INFORMATION") && p.boomMask == 0) {
    theProgramServices.DebugPrint("...APPREPORT_PRODUCT_INFORMATION is being forced to show ALL booms");
    p.boomMask = 0xFFFFFFFF;
  }
  // Must run before the name is read below, so that the section, the mix and the trace all show
  // the adjusted name.
  FDAT_MakeProductNameUnique(job_.products, j);
  const std::string name = Str(FDAT_Text(p.name));
  // Unit setting 2 means metric. The stored area is in square metres: 25000 shows as 2.5 hectares,
  // and 40468.564224 as 10 acres.
  const bool metric = r_.units_ == 2;
  const std::string area = metric ? KFX_FormatStringId(61459, p.appliedArea / 10000.0)
                                  : KFX_FormatStringId(61460, p.appliedArea / kSquareMetresPerAcre);

  // The product number shown: with chaining, the chained channels count as
  // one product under their master.
  const FDAT_PRODCHAIN& chain = job_.productChain;
  int number = j;
  if (r_.chainingActive_) {
    // Walks the channels, leaving out chained ones other than the master, until position j is
    // reached. With channels 0 and 1 chained under master 0, product slot 1 skips channel 1 and
    // lands on channel 2, so its title number is 3. If no channel is left, number stays -1.
    number = -1;
    for (int n = 0, position = 0; n < FDAT_MAX_CHANNELS; ++n) {
      if (chain.inChain[n] && n != r_.chainMaster_) continue;
      if (position++ == j) {
        number = n;
        break;
      }
    }
  }
  const std::string title = KFX_FormatStringId(61461, static_cast<unsigned>(number + 1));

  // Without a section only the display steps are left out; the model is already filled, and the
  // slot index still advances at the end.
  if (SECTION* section = r_.GetProductSection(j)) {
    ITEM_ARRAY& items = section->items;
    if (name == "Not Available") section->SetHidden(true);
    items.SetText("Product.Title", title.c_str());
    if (r_.chainingActive_ && number == r_.chainMaster_) {
      std::string chained;
      // inChain holds a channel's place in the chain, counted from 1, with 0 for channels outside
      // it. Going through the places in order lists channel numbers in chain order: places {2, 1,
      // 0} give "2, 1".
      for (int order = 1; order <= FDAT_MAX_CHANNELS; ++order)
        for (int n = 0; n < FDAT_MAX_CHANNELS; ++n)
          if (chain.inChain[n] == order) chained += (chained.empty() ? "" : ", ") + std::to_string(n + 1);
      items.SetText("Product.Label.Chained", KFX_LoadString(61674).c_str());
      items.SetText("Product.Chained", chained.c_str());
      items.SetHidden("Product.Label.Chained", false);
      items.SetHidden("Product.Chained", false);
    } else {
      // Both items are hidden explicitly, because a section cloned from the first or filled by an
      // earlier record may have them showing.
      items.SetHidden("Product.Label.Chained", true);
      items.SetHidden("Product.Chained", true);
    }
    items.SetText("Product.Name", name.c_str());
    items.SetText("Product.AppliedArea", area.c_str());

    // One product that is not single-coloured is enough to make multi-colour available for the
    // whole report.
    if (!p.singleColor) r_.multiColorAvailable_ = true;
    const bool single = p.singleColor != 0;
    // A single-colour product keeps only its OK legend; low and high have no meaning for it.
    for (const char* key : {"Map.Legend.Label.Low", "Map.Legend.Box.Coverage.Low", "Map.Legend.Label.High",
                            "Map.Legend.Box.Coverage.High"})
      items.SetHidden(key, single);
    struct Box {
      const char* key;
      uint32_t color;
    } boxes[] = {{"Map.Legend.Box.Coverage.Low", r_.colors_.low},
                 {"Map.Legend.Box.Coverage.OK", r_.colors_.ok},
                 {"Map.Legend.Box.Coverage.High", r_.colors_.high}};
    for (const Box& b : boxes) {
      ITEM* item = items.Find(b.key);
      // Only rectangles have this fill colour, so the type is checked before the cast.
      if (item && item->GetType() == TYPE_RECTANGLE) static_cast<RECTANGLE*>(item)->fillColor = b.color;
    }

    // Labels and values that describe one product as a whole. A mix hides them, since its own
    // section lists such details per ingredient.
    static const char* const kProductOnly[] = {
        "Product.Label.Manufacturer", "Product.Label.EPA#",  "Product.Label.TargetPests",
        "Product.Label.NH3TankNumber", "Product.Manufacturer", "Product.EPA#",
        "Product.TargetPests",        "Product.NH3TankNumberLine1", "Product.NH3TankNumberLine2"};
    SECTION* mix = r_.GetMixSection(j);
    if (p.isMix) {
      items.SetHidden("Product.Title.Mix", false);
      for (const char* key : kProductOnly) items.SetHidden(key, true);
      if (mix) {
        // The section may have been hidden by an earlier record for this slot that was not a mix,
        // so it is shown explicitly.
        mix->SetHidden(false);
        mix->items.SetText("Product.Name", name.c_str());
        for (int i = 0; i < FDAT_INGREDIENTS; ++i) {
          const FDAT_INGREDIENT& g = p.ingredients[i];
          // Layout keys count ingredients from 1, so index 0 fills "Mix.Name.1". Every ingredient
          // slot is written, which replaces texts left by an earlier record.
          auto set = [&](const char* keyFormat, std::string_view value) {
            mix->items.SetText(KFX_Format(keyFormat, i + 1).c_str(), Str(value).c_str());
          };
          set("Mix.Name.%d", FDAT_Text(g.name));
          set("Mix.Manufacturer.%d", FDAT_Text(g.manufacturer));
          set("Mix.EPA#.%d", FDAT_Text(g.epaNumber));
          set("Mix.TargetPests.%d", FDAT_Text(g.targetPests));
          set("Mix.Ratio.%d", FDAT_Text(g.ratio));
        }
      }
    } else {
      if (mix) mix->SetHidden(true);
      items.SetHidden("Product.Title.Mix", true);
      // Undoes the hiding done if an earlier record for this slot was a mix.
      for (const char* key : kProductOnly) items.SetHidden(key, false);
      items.SetText("Product.Manufacturer", Str(FDAT_Text(p.manufacturer)).c_str());
      items.SetText("Product.EPA#", Str(FDAT_Text(p.epaNumber)).c_str());
      items.SetText("Product.TargetPests", Str(FDAT_Text(p.targetPests)).c_str());
      items.SetText("Product.NH3TankNumberLine1", Str(FDAT_Text(p.tankNumber)).c_str());
      // The record supplies a single tank number text, so the second line is blanked to clear what
      // the section held before.
      items.SetText("Product.NH3TankNumberLine2", "");
    }
  }

  if (Tracing()) {
    // Leaves the trace line open; the area and the product details below complete it.
    Trace(false, "PRODCT Product #%u; Product.Title=%s; Product.Name=%s; ", static_cast<unsigned>(j + 1),
          title.c_str(), name.c_str());
    if (metric) {
      Trace(false, "Product.AppliedArea=%0.1lf Hectares; ", p.appliedArea / 10000.0);
    } else {
      Trace(false, "Product.AppliedArea=%0.1lf Acres; ", p.appliedArea / kSquareMetresPerAcre);
    }
    Trace(true, "Product.Manufacturer=%s; Product.EPA#=%s; Product.TargetPests=%s; Product.NH3TankNumber=%s; ",
          Str(FDAT_Text(p.manufacturer)).c_str(), Str(FDAT_Text(p.epaNumber)).c_str(),
          Str(FDAT_Text(p.targetPests)).c_str(), Str(FDAT_Text(p.tankNumber)).c_str());
    if (p.isMix) {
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
  }
  // Advances only after a record has taken a slot, so dropped records do not shift the ones that
  // follow.
  productIndex_ = j + 1;
}

// Appends the record to the job's boom list. Once the list is complete, booms from a later set are
// ignored, otherwise saved copies would be added as further booms.
void TEMPLATE::JobLoader::Boom() {
  if (boomsComplete_) return;
  // Guards the fixed-size boom array: the record is dropped and noted, and the load goes on.
  if (job_.boomCount >= FDAT_MAX_BOOMS) {
    theProgramServices.DebugPrint("FDAT BOOM EXCEEDED LIMIT");
    if (Tracing())
      Trace(true, "RPBOOM ReportBoomCount=%d; BoomCountMax=%d; FDAT BOOM EXCEEDED LIMIT", job_.boomCount,
            FDAT_MAX_BOOMS);
    return;
  }
  FDAT_APPLRPT_BOOM& b = job_.booms[job_.boomCount];
  Copy(b, "FDAT_ID_APPLRPT_BOOM");
  // Counted after the slot is filled, so the trace below shows boom numbers from 1.
  ++job_.boomCount;
  boomsSeen_ = true;
  if (Tracing())
    Trace(true, "RPBOOM Boom=%d; width=%.2f; right=%.2f; fore=%.2f; BoomCountMax=%d;", job_.boomCount, b.width,
          b.rightOffset, b.forwardOffset, FDAT_MAX_BOOMS);
}

void TEMPLATE::JobLoader::BoomOffset() {
  if (boomsComplete_) return;
  Copy(job_.boomOffset, "FDAT_ID_APPLRPT_BOOM");
  // Works on the booms read so far, so the offset record has to follow the boom records it
  // concerns.
  FDAT_ApplyBoomOffset(job_.booms, job_.boomCount, job_.boomOffset);
}

void TEMPLATE::JobLoader::ProductChain() {
  // Read into a local first, so an incomplete record leaves the previous chain in force.
  FDAT_PRODCHAIN chain;
  if (!Copy(chain, nullptr)) return;
  job_.productChain = chain;
  r_.chainMaster_ = FDAT_ChainMaster(chain);
  // A negative master means that no chain is active; Product then numbers titles by slot, and
  // SaveJobRecords writes every product.
  r_.chainingActive_ = r_.chainMaster_ >= 0;
  if (Tracing())
    Trace(true, "PRDCHN masterProd=%d; prodChainSeqArray={%d,%d,%d,%d,%d}; ", chain.master, chain.inChain[0],
          chain.inChain[1], chain.inChain[2], chain.inChain[3], chain.inChain[4]);
}

void TEMPLATE::JobLoader::StationWeather() {
  FDAT_JOBDATA_WEATHERDATA w;
  // An incomplete record changes neither the stored reading nor the weather flag.
  if (!Copy(w, nullptr)) return;
  job_.stationWeather = w;
  r_.hasWeatherData_ = true;
  if (Tracing())
    Trace(true,
          " IDWTHR temperature = %d , relativeHumidity = %d , dewPoint = %d , barometricPressure = %d, windSpeed = %d, "
          "windHighestGust = %d, windDirection = %d",
          static_cast<int>(w.temperature), static_cast<int>(w.humidity), static_cast<int>(w.dewPoint),
          static_cast<int>(w.pressure), static_cast<int>(w.windSpeed), static_cast<int>(w.windGust),
          static_cast<int>(w.windDirection));
}

void TEMPLATE::JobLoader::TraceOnly(int id) {
  if (id == KFX_FDAT_ID_SRI_UNIT || id == KFX_FDAT_ID_SRI_CONSTANTS || id == KFX_FDAT_ID_SRI_CURRENTDATA)
    r_.hasSensorData_ = true;
  // Comes after the sensor flag is set, because that flag must not depend on whether tracing is
  // on.
  if (!Tracing()) return;
  switch (id) {
    case KFX_FDAT_ID_SRI_UNIT: {
      FDAT_SRI_UNIT u;
      if (Copy(u, nullptr))
        Trace(true, " GRNSKRU manufacture = %s; model = %s; serialNumber = %s, firmwareVersion = %s; ",
              Str(FDAT_Text(u.manufacturer)).c_str(), Str(FDAT_Text(u.model)).c_str(),
              Str(FDAT_Text(u.serialNumber)).c_str(), Str(FDAT_Text(u.firmwareVersion)).c_str());
      break;
    }
    case KFX_FDAT_ID_SRI_CONSTANTS: {
      FDAT_SRI_CONSTANTS c;
      if (Copy(c, nullptr)) Trace(true, c.enabled ? "GRNSKRC GRNSKREnable = true " : "GRNSKRC GRNSKREnable = false ");
      break;
    }
    case KFX_FDAT_ID_SRI_CURRENTDATA: {
      FDAT_SRI_CURRENTDATA d;
      if (Copy(d, nullptr)) Trace(true, " GRNSKRD CURRENTDATA = %f; ", static_cast<double>(d.reading));
      break;
    }
    case FDAT_ID_SCOUTHDR: {
      FDAT_SCOUTHDR h;
      Copy(h, nullptr);
      Trace(true, "SCTHDR name=%s; pointCount=%d; type=%d; refID=%d;", Str(FDAT_Text(h.name)).c_str(), h.pointCount,
            static_cast<int>(h.typeFlags), static_cast<int>(h.referenceId));
      break;
    }
    case FDAT_ID_SCOUTPOINT: {
      FDAT_SCOUTPOINT p;
      if (Copy(p, nullptr)) Trace(true, "SCTPNT scoutPoint.Lat=%.6f; scoutPoint.Lon=%.6f", p.latitude, p.longitude);
      break;
    }
    case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
      FDAT_CONSOLE_BOOMEVENT e;
      if (Copy(e, nullptr)) Trace(true, "BEVENT boomID=%d; eventType=%d", e.boom, e.event);
      break;
    }
    case KFX_FDAT_ID_CONSOLE_RATETARGET:
    case KFX_FDAT_ID_CONSOLE_RATEACTUAL: {
      FDAT_CONSOLE_RATE rate;
      if (!Copy(rate, nullptr)) break;
      if (id == KFX_FDAT_ID_CONSOLE_RATETARGET) {
        Trace(true, "RTTRGT productID=%d; targetRate=%.2f", rate.product, static_cast<double>(rate.rate));
      } else {
        Trace(true, "RTACTL productID=%d; actualRate=%.2f", rate.product, static_cast<double>(rate.rate));
      }
      break;
    }
    case KFX_FDAT_ID_GPS_SOLUTION: {
      FDAT_GPS_SOLUTION g;
      if (!Copy(g, nullptr)) break;
      // Half a millisecond is added so that a time just below a whole second is not cut down to
      // the one before: 3599.9999 s prints as 01:00:00 rather than 00:59:59.
      double t = static_cast<double>(g.time) + 0.0005;
      // Splits seconds into clock fields: 45296 s gives 12 hours, 34 minutes and 56 seconds.
      int hours = static_cast<int>(t / 3600.0);
      int minutes = static_cast<int>((t - hours * 3600.0) / 60.0);
      double seconds = t - hours * 3600.0 - minutes * 60.0;
      if (seconds > 59.999) seconds = 0;
      // The trace uses fixed units whatever the report's unit setting: feet, mph and degrees,
      // converted from metres, metres per second and radians.
      Trace(true,
            "GPSPOS Time=%02d:%02d:%02d; Altitude=%02f; Speed=%003d; Direction=%003d; Latitude=%.6f; Longitude=%.6f; ",
            hours, minutes, static_cast<int>(seconds), static_cast<double>(g.altitude) / 0.3048,
            static_cast<int>(static_cast<double>(g.speed) / kMpsPerMph),
            static_cast<int>(static_cast<double>(g.heading) / kRadiansPerDegree), g.latitude / kRadiansPerDegree,
            g.longitude / kRadiansPerDegree);
      break;
    }
    case FDAT_ID_JOBPAUSE: Trace(true, "JOBPAU pauseLoading=%d", 1); break;
    case FDAT_ID_JOBRESUME: Trace(true, "JOBRES pauseLoading=%d", 0); break;
    default: break;
  }
}

bool TEMPLATE::LoadJob(const char* path) {
  // A new loader for each call starts the product slot and boom flags afresh, so nothing carries
  // over from a previous log.
  JobLoader loader(*this);
  return loader.Run(path);
}

void TEMPLATE::SetExtentsAndSpeed(const GpsExtents& extents, double speed) {
  extents_ = extents;
  const std::string text = units_ == 2 ? KFX_Format("%0.1lf KPH", speed / kMpsPerKph)
                                       : KFX_Format("%0.1lf MPH", speed / kMpsPerMph);
  page_.items.SetText("Equipment.Speed", text.c_str());
}

// Appends a full set of records and, if any write or the close fails, cuts the log back to the
// length it had before. The error is reported here, so callers need only the result.
bool TEMPLATE::SaveJobRecords() {
  const char* path = jobLogPath_.c_str();
  struct stat st;
  if (jobLogPath_.empty() || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    KFX_Error("SaveJobRecords", UserInformative, "TEMPLATE", __LINE__, "The job log %s cannot be found.", path).Report();
    return false;
  }
  // Taken before the file is opened for appending, as this is the length to return to after a
  // failure.
  const off_t originalLength = st.st_size;
  KFX_FDATOutputFile out;
  if (!out.OpenAppend(path)) {
    KFX_Error("SaveJobRecords", UserInformative, "TEMPLATE", __LINE__, "The job log %s cannot be opened for writing: %s",
              path, std::strerror(errno))
        .Report();
    return false;
  }
  const JobModel& job = *job_;
  // The chain stops at the first failed write. The order suits a later load: the job close sizes
  // the product list, and the chain and misc records come before the products whose titles and
  // colours depend on them.
  bool ok = out.Write(job.jobClose, true) && out.Write(job.productChain, true) && out.Write(job.customer, true) &&
            out.Write(job.applicator, true) && out.Write(job.fieldInfo, true) && out.Write(job.fieldCondition, true) &&
            out.Write(job.misc, true) && out.Write(job.weather, true);
  // Chained channels are saved through their master's product record.
  for (int i = 0; ok && i < job.ProductCount(); ++i) {
    // With channels 0 and 1 chained under master 0, product 1 is skipped and product 0 is written.
    // The channel limit is tested before inChain is indexed, since the product list is not bound
    // to that size.
    bool chained = chainingActive_ && i < FDAT_MAX_CHANNELS && job.productChain.inChain[i] &&
                   i != job.productChain.master;
    if (!chained) ok = out.Write(job.products[static_cast<std::size_t>(i)], true);
  }
  // Stops at the first failure and stays within the boom array whatever the count says.
  for (int i = 0; ok && i < job.boomCount && i < FDAT_MAX_BOOMS; ++i) ok = out.Write(job.booms[i], true);
  // Saved now, because closing the file may change errno.
  const int writeError = errno;
  // Close stands first so that it runs even after a failed write, and its own failure counts as
  // well. The file must be closed before it is cut back, or data still buffered could be written
  // afterwards.
  ok = out.Close() && ok;
  if (ok) return true;

  // Half a set of records must not stay in the job log.
  const bool restored = ::truncate(path, originalLength) == 0;
  // If errno was 0, EIO stands in so that the message still names an error. The last part appears
  // only when the cut itself failed, which tells the user that the log may hold a partial set.
  KFX_Error("SaveJobRecords", UserInformative, "TEMPLATE", __LINE__, "The job data could not be saved to %s: %s%s",
            path, std::strerror(writeError ? writeError : EIO),
            restored ? "" : " (and the job log could not be restored to its previous length)")
      .Report();
  return false;
}

}  // namespace TALVO::REPORT
