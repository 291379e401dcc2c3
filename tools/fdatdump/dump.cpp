/*
 * Turns a job log into text by driving one reader from the opening records to the result 0. Run
 * reads the command line and passes a path and a mode to Dump, which installs an error observer,
 * opens the reader and then either tallies identifiers or prints one line per LoadNext result. In
 * decode mode the current record is copied out of the reader into its struct and printed through
 * Fields, so this has to happen before the next LoadNext. Records and reader messages share one
 * Output, which keeps them in the order they arose.
 */
#include "tools/fdatdump/dump.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/unit_constants.h"
#include "joblog/fdat_input_file.h"
#include "joblog/fdat_records.h"

namespace fdatdump {
namespace {

using kfx_units::kDegreesPerRadian;

// One large output buffer in front of a FILE*.
class Output {
 public:
  // The FILE* is borrowed: destruction hands the buffered bytes to it but does not close it.
  explicit Output(std::FILE* file) : file_(file), buffer_(new char[kSize]) {}
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(char c) {
    if (used_ == kSize) Flush();
    buffer_[used_++] = c;
  }
  void Put(std::string_view text) {
    // used_ stays at or below kSize, so the subtraction cannot wrap. A text that exactly fills the
    // remaining space is still buffered.
    if (text.size() > kSize - used_) {
      Flush();
      // The buffer is empty after the flush, so a text of exactly kSize fits. A longer one goes
      // straight to the stream, and the flush before it keeps the bytes in order.
      if (text.size() > kSize) {
        std::fwrite(text.data(), 1, text.size(), file_);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Int(long long value) {
    // Digits are written backwards from the end of the array. The longest 64-bit value,
    // -9223372036854775808, needs 20 characters, so 24 are enough.
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // The negation is done in unsigned arithmetic because the lowest long long has no positive
    // counterpart. For -305 this gives 305, the loop stores 5, 0 and 3, and the sign follows last.
    unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // A do loop, so that the value 0 still yields one digit.
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (value < 0) *--p = '-';
    Put(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  // The attribute counts the hidden this pointer as argument 1, so the format is argument 2 and
  // the values start at 3.
  __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = KFX_VFormat(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    // The length is capped at 511, which keeps the view inside the array when the formatter
    // reports more than fits; longer text is cut.
    Put(std::string_view(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1)));
  }
  // Passes the bytes to the stdio stream only; flushing the stream itself is left to its owner.
  void Flush() {
    if (used_) std::fwrite(buffer_.get(), 1, used_, file_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 1 << 20;
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// ---- decoded fields ------------------------------------------------------------------
class Fields {
 public:
  explicit Fields(Output& out) : out_(out) {}

  // Starts a line that the caller has to finish, value and newline included.
  void Name(const char* name) {
    out_.Put("    ");
    out_.Put(name);
    out_.Put(" = ");
  }
  template <std::size_t N>
  void Text(const char* name, const char (&field)[N]) {
    // The field arrives as an array reference, so its bound is still part of the type handed to
    // FDAT_Text; a plain pointer would lose it.
    Name(name);
    Quoted(FDAT_Text(field));
    out_.Put('\n');
  }
  void Unsigned(const char* name, unsigned long long v) {
    Name(name);
    out_.Printf("%llu\n", v);
  }
  void Signed(const char* name, long long v) {
    Name(name);
    out_.Printf("%lld\n", v);
  }
  void Hex(const char* name, uint32_t v) {
    Name(name);
    out_.Printf("0x%08X\n", v);
  }
  void Real(const char* name, double v, const char* unit = nullptr) {
    Name(name);
    // The unit is passed even when the chosen format has no place for it; printf-style formatting
    // ignores surplus arguments.
    out_.Printf(unit ? "%.10g %s\n" : "%.10g\n", v, unit);
  }
  void Single(const char* name, float v, const char* unit = nullptr) {
    Name(name);
    // A float carries about seven significant digits; more would show conversion noise.
    out_.Printf(unit ? "%.7g %s\n" : "%.7g\n", static_cast<double>(v), unit);
  }
  void Angle(const char* name, double radians) {
    Name(name);
    // One unit in the last printed place of the degrees, 1e-9, is about 0.1 mm on the ground.
    out_.Printf("%.12f rad (%.9f deg)\n", radians, radians * kDegreesPerRadian);
  }
  void TimeOfDay(const char* name, float seconds) {
    Name(name);
    double s = seconds;
    // NaN, infinities, negative and huge values take the plain form, since converting a double
    // outside the range of long is undefined.
    if (std::isfinite(s) && s >= 0 && s < 1e7) {
      long whole = static_cast<long>(s);
      // whole / 60 * 60 drops the seconds, so the last part keeps the fraction: 3723.5 prints as
      // 01:02:03.500. Hours do not wrap at 24, so 90000 prints as 25:00:00.000.
      out_.Printf("%.3f s (%02ld:%02ld:%06.3f)\n", s, whole / 3600, whole / 60 % 60, s - static_cast<double>(whole / 60 * 60));
    } else {
      out_.Printf("%.7g s\n", s);
    }
  }
  void Time(const char* name, const FDAT_SYSTEMTIME& t) {
    Name(name);
    // The members are printed unchecked, so a time that is zero throughout shows as 0000-00-00
    // 00:00:00.000.
    out_.Printf("%04u-%02u-%02u %02u:%02u:%02u.%03u (day of week %u)\n", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds, t.dayOfWeek);
  }
  // A value with its meaning, e.g. "2 (on)"; the bare number when `text` is null.
  void Raw(const char* text, unsigned long long value) {
    // A text has to bring its own newline, as the literals passed in Decode do; the number branch
    // adds one.
    if (text) out_.Put(text);
    else out_.Printf("%llu\n", value);
  }
  // "name[i]" or "name[i]suffix", valid until the next call.
  const char* Indexed(const char* name, int i, const char* suffix = "") {
    // One buffer serves each call on this object, so two results cannot be used in the same
    // expression. The name ingredient[1].manufacturer takes 26 of its 64 bytes.
    KFX_FormatTo(indexed_, sizeof indexed_, "%s[%d]%s", name, i, suffix);
    return indexed_;
  }
  void Short(uint16_t length, std::size_t full) {
    out_.Printf("    (older form: %u of %zu bytes; the rest reads as zero)\n", length, full);
  }

 private:
  // Texts are shown in double quotes; control bytes, quotes, backslashes and
  // bytes above 126 are escaped.
  void Quoted(std::string_view text) {
    out_.Put('"');
    // The unsigned type matters for bytes above 127: 0xE9 is 233 here and prints as \xE9, where a
    // negative char would be sign-extended by the format. Escaping line breaks keeps a multi-line
    // address on one output line.
    for (unsigned char c : text) {
      switch (c) {
        case '\\': out_.Put("\\\\"); break;
        case '"': out_.Put("\\\""); break;
        case '\n': out_.Put("\\n"); break;
        case '\r': out_.Put("\\r"); break;
        case '\t': out_.Put("\\t"); break;
        default:
          if (c < 32 || c > 126) out_.Printf("\\x%02X", c);
          else out_.Put(static_cast<char>(c));
      }
    }
    out_.Put('"');
  }
  Output& out_;
  char indexed_[64];
};

// The opening records come from the reader's own accessors, not from GetRecord, because Dump lists
// them without a LoadNext call. Values of `which` other than 1 and 2 mean the info record.
void DecodeOpening(const KFX_FDATInputFile& in, int which, Fields& f) {
  if (which == 1) {
    f.Text("fileType", in.InitHeader().fileType);
    f.Text("fdatVersion", in.InitHeader().fdatVersion);
  } else if (which == 2) {
    f.Text("prgName", in.InitProgram().prgName);
    f.Text("prgVersion", in.InitProgram().prgVersion);
  } else {
    f.Text("text1", in.InitInfo().text1);
    f.Text("text2", in.InitInfo().text2);
  }
}

template <class T>
bool Copy(const KFX_FDATInputFile& in, T& record, Fields& f) {
  // A false result is taken as a record shorter than T. The note then comes before the fields, and
  // callers go on to print the whole struct.
  bool full = in.GetRecord(record);
  if (!full) f.Short(in.GetLength(), sizeof(T));
  return full;
}

// Expects `id` to be the latest LoadNext result, since the payload is fetched from the reader and
// not passed in.
void Decode(const KFX_FDATInputFile& in, int id, Fields& f) {
  switch (id) {
    case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
      FDAT_CONSOLE_BOOMEVENT r;
      Copy(in, r, f);
      f.Unsigned("boom", r.boom);
      f.Name("event");
      // Values other than off and on give a null text, so they show as the bare number.
      f.Raw(r.event == FDAT_BOOM_OFF ? "1 (off)\n" : r.event == FDAT_BOOM_ON ? "2 (on)\n" : nullptr, r.event);
      f.Unsigned("unused", r.unused);
      break;
    }
    // Both identifiers share one layout; the record line printed above the fields tells target
    // from actual.
    case KFX_FDAT_ID_CONSOLE_RATETARGET:
    case KFX_FDAT_ID_CONSOLE_RATEACTUAL: {
      FDAT_CONSOLE_RATE r;
      Copy(in, r, f);
      f.Unsigned("product", r.product);
      f.Single("rate", r.rate);
      break;
    }
    case KFX_FDAT_ID_GPS_SOLUTION: {
      FDAT_GPS_SOLUTION r;
      Copy(in, r, f);
      f.TimeOfDay("time", r.time);
      f.Angle("latitude", r.latitude);
      f.Angle("longitude", r.longitude);
      f.Single("altitude", r.altitude, "m");
      f.Single("speed", r.speed, "m/s");
      f.Angle("heading", r.heading);
      break;
    }
    case KFX_FDAT_ID_GPS_BOOMPOS: {
      FDAT_GPS_BOOMPOS r;
      Copy(in, r, f);
      f.TimeOfDay("time", r.time);
      f.Angle("heading", r.heading);
      f.Angle("latitude", r.latitude);
      f.Angle("longitude", r.longitude);
      break;
    }
    case KFX_FDAT_ID_SRI_UNIT: {
      FDAT_SRI_UNIT r;
      Copy(in, r, f);
      f.Text("manufacturer", r.manufacturer);
      f.Text("model", r.model);
      f.Text("serialNumber", r.serialNumber);
      f.Text("firmwareVersion", r.firmwareVersion);
      break;
    }
    case KFX_FDAT_ID_SRI_CONSTANTS: {
      FDAT_SRI_CONSTANTS r;
      Copy(in, r, f);
      f.Unsigned("enabled", r.enabled);
      break;
    }
    case KFX_FDAT_ID_SRI_CURRENTDATA: {
      FDAT_SRI_CURRENTDATA r;
      Copy(in, r, f);
      f.Single("reading", r.reading);
      break;
    }
    case FDAT_ID_APPLRPT_CUSTOMER: {
      FDAT_APPLRPT_CUSTOMER r;
      Copy(in, r, f);
      f.Text("name", r.name);
      f.Text("address", r.address);
      f.Text("number", r.number);
      break;
    }
    case FDAT_ID_APPLRPT_APPLICATOR: {
      FDAT_APPLRPT_APPLICATOR r;
      Copy(in, r, f);
      f.Text("name", r.name);
      f.Text("address", r.address);
      f.Text("licence", r.licence);
      break;
    }
    case FDAT_ID_APPLRPT_FLDCOND: {
      FDAT_APPLRPT_FLDCOND r;
      Copy(in, r, f);
      f.Text("applicationType", r.applicationType);
      f.Text("soilCondition", r.soilCondition);
      f.Text("moisture", r.moisture);
      break;
    }
    case FDAT_ID_APPLRPT_FLDINFO: {
      FDAT_APPLRPT_FLDINFO r;
      Copy(in, r, f);
      f.Text("name", r.name);
      f.Text("crop", r.crop);
      f.Text("area", r.area);
      f.Text("section", r.section);
      f.Text("county", r.county);
      f.Text("township", r.township);
      f.Unsigned("boundaryId", r.boundaryId);
      f.Text("boundaryArea", r.boundaryArea);
      break;
    }
    case FDAT_ID_APPLRPT_MISC: {
      FDAT_APPLRPT_MISC r;
      Copy(in, r, f);
      f.Text("tipSize", r.tipSize);
      f.Text("notes", r.notes);
      f.Hex("colorHigh", r.colorHigh);
      f.Hex("colorOk", r.colorOk);
      f.Hex("colorLow", r.colorLow);
      f.Real("highFactor", r.highFactor);
      f.Real("lowFactor", r.lowFactor);
      for (int i = 0; i < FDAT_MAX_CHANNELS; ++i) f.Real(f.Indexed("zeroThreshold", i), r.zeroThreshold[i]);
      break;
    }
    case APPREPORT_PRODUCT_INFORMATION: {
      FDAT_PRODUCT_INFORMATION r;
      Copy(in, r, f);
      f.Text("name", r.name);
      f.Text("manufacturer", r.manufacturer);
      f.Text("epaNumber", r.epaNumber);
      f.Text("targetPests", r.targetPests);
      f.Unsigned("singleColor", r.singleColor);
      f.Real("appliedArea", r.appliedArea, "m2");
      f.Real("appliedVolume", r.appliedVolume);
      f.Unsigned("isMix", r.isMix);
      for (int i = 0; i < FDAT_INGREDIENTS; ++i) {
        const FDAT_INGREDIENT& g = r.ingredients[i];
        // A slot whose five texts are empty is skipped, but the numbering follows the slot: with
        // slot 2 empty, slot 3 still prints as ingredient[3]. These numbers start at 1, unlike the
        // channel indices, which start at 0.
        if (!g.name[0] && !g.manufacturer[0] && !g.epaNumber[0] && !g.ratio[0] && !g.targetPests[0]) continue;
        f.Text(f.Indexed("ingredient", i + 1, ".name"), g.name);
        f.Text(f.Indexed("ingredient", i + 1, ".manufacturer"), g.manufacturer);
        f.Text(f.Indexed("ingredient", i + 1, ".epaNumber"), g.epaNumber);
        f.Text(f.Indexed("ingredient", i + 1, ".ratio"), g.ratio);
        f.Text(f.Indexed("ingredient", i + 1, ".targetPests"), g.targetPests);
      }
      f.Hex("boomMask", r.boomMask);
      f.Text("tankNumber", r.tankNumber);
      break;
    }
    case FDAT_ID_APPLRPT_WEATHER: {
      FDAT_APPLRPT_WEATHER r;
      Copy(in, r, f);
      f.Text("observationTime", r.observationTime);
      f.Text("humidity", r.humidity);
      f.Text("temperature", r.temperature);
      f.Text("windDirection", r.windDirection);
      f.Text("windSpeed", r.windSpeed);
      break;
    }
    case FDAT_ID_JOBCLOSE: {
      FDAT_JOBCLOSE r;
      Copy(in, r, f);
      f.Time("start", r.start);
      f.Time("end", r.end);
      f.Signed("productCount", r.productCount);
      break;
    }
    case FDAT_ID_SCOUTHDR: {
      FDAT_SCOUTHDR r;
      Copy(in, r, f);
      f.Hex("typeFlags", r.typeFlags);
      f.Name("type");
      // The kind sits in the low three bits, one bit each. Zero or a combination such as 3 has no
      // name here and prints as a number.
      unsigned type = r.typeFlags & 7u;
      f.Raw(type == 1 ? "1 (area)\n" : type == 2 ? "2 (point)\n" : type == 4 ? "4 (line)\n" : nullptr, type);
      f.Unsigned("boundary", (r.typeFlags & FDAT_SCOUT_BOUNDARY) ? 1 : 0);
      f.Unsigned("boundaryHidden", (r.typeFlags & FDAT_SCOUT_BOUNDARY_HIDDEN) ? 1 : 0);
      f.Unsigned("referenceId", r.referenceId);
      f.Text("name", r.name);
      f.Signed("pointCount", r.pointCount);
      f.Hex("color", r.color);
      break;
    }
    case FDAT_ID_SCOUTPOINT: {
      FDAT_SCOUTPOINT r;
      Copy(in, r, f);
      f.Angle("latitude", r.latitude);
      f.Angle("longitude", r.longitude);
      break;
    }
    case FDAT_ID_APPLRPT_BOOM: {
      FDAT_APPLRPT_BOOM r;
      Copy(in, r, f);
      f.Real("width", r.width, "m");
      f.Real("rightOffset", r.rightOffset, "m");
      f.Real("forwardOffset", r.forwardOffset, "m");
      break;
    }
    case FDAT_ID_PRODCHAIN: {
      FDAT_PRODCHAIN r;
      Copy(in, r, f);
      for (int i = 0; i < FDAT_MAX_CHANNELS; ++i) f.Unsigned(f.Indexed("inChain", i), r.inChain[i]);
      f.Signed("master", r.master);
      break;
    }
    case FDAT_ID_JOBDATA_WEATHERDATA: {
      FDAT_JOBDATA_WEATHERDATA r;
      Copy(in, r, f);
      f.Real("temperature", r.temperature);
      f.Real("humidity", r.humidity);
      f.Real("dewPoint", r.dewPoint);
      f.Real("pressure", r.pressure);
      f.Real("windSpeed", r.windSpeed);
      f.Real("windGust", r.windGust);
      f.Real("windDirection", r.windDirection);
      f.Unsigned("windPresent", r.windPresent);
      break;
    }
    case FDAT_ID_APPLRPT_BOOMOFFSET: {
      FDAT_APPLRPT_BOOMOFFSET r;
      Copy(in, r, f);
      f.Real("rightOffset", r.rightOffset, "m");
      f.Real("forwardOffset", r.forwardOffset, "m");
      break;
    }
    default:
      break;  // pause, resume and the records without a layout have no fields
  }
}

// The line of one LoadNext result.
void RecordLine(Output& out, int result, uint16_t length) {
  // Only positive results are records. For 0 and negative results the length prints as 0 and the
  // name is left out, whatever length the caller passes.
  out.Int(result);
  out.Put(' ');
  out.Int(result > 0 ? length : 0);
  if (result > 0) {
    if (const char* name = FDAT_RecordName(static_cast<uint16_t>(result))) {
      out.Put(' ');
      out.Put(name);
    }
  }
  out.Put('\n');
}

void Summary(KFX_FDATInputFile& in, Output& out) {
  // Table-checked identifiers are below 128 and counted on the stack; the
  // counters of every other 16-bit identifier (files that predate the table)
  // are made the first time one turns up.
  constexpr int kListed = 128;
  uint64_t listed[kListed] = {};
  std::unique_ptr<uint64_t[]> others;
  uint64_t notFound = 0;  // -1 results
  // Open has already consumed the opening records, so LoadNext does not return them and they are
  // counted here.
  listed[FDAT_ID_INIT_HEADER] = listed[FDAT_ID_INIT_PROGRAM] = listed[FDAT_ID_INIT_INFO] = 1;
  // Only 0 ends the loop; negative results are counted and reading goes on.
  for (int id; (id = in.LoadNext()) != 0;) {
    // The cast turns a negative id into a very large number, so one comparison keeps both negative
    // and large ids out of the array.
    if (static_cast<unsigned>(id) < kListed) {
      ++listed[id];
    } else if (id < 0) {
      ++notFound;
    } else {
      // make_unique sets the counters to zero. The 65536 entries cover each 16-bit identifier, and
      // 8 bytes each make 512 KiB.
      if (!others) others = std::make_unique<uint64_t[]>(65536);
      ++others[id];
    }
  }
  auto line = [&out](int id, uint64_t count) {
    out.Int(id);
    out.Put(' ');
    out.Int(static_cast<long long>(count));
    // The test keeps -1 from the name lookup, where the cast would turn it into 65535.
    if (id > 0) {
      if (const char* name = FDAT_RecordName(static_cast<uint16_t>(id))) {
        out.Put(' ');
        out.Put(name);
      }
    }
    out.Put('\n');
  };
  if (notFound) line(-1, notFound);
  for (int id = 1; id < kListed; ++id)
    if (listed[id]) line(id, listed[id]);
  if (others)
    for (int id = kListed; id < 65536; ++id)
      if (others[id]) line(id, others[id]);
}

const char kUsage[] =
    "usage: fdatdump [--summary|--decode] FILE\n"
    "Lists the records of a job log as a reader delivers them.\n"
    "  (default)   one line per record: result, payload length, name; reader messages as MSG lines\n"
    "  --summary   a count per record identifier\n"
    "  --decode    the list with every known record's fields\n";

}  // namespace

int Dump(const char* path, Mode mode, std::FILE* outFile, std::FILE* err) {
  struct stat st;
  // Checking the path first gives a missing file its own message, apart from a file that the
  // reader refuses.
  if (::stat(path, &st) != 0) {
    std::fprintf(err, "fdatdump: %s: cannot open\n", path);
    return 1;
  }

  // Declaration order matters below: `in` is destroyed first, then `restore` removes the observer
  // that refers to `out`, and `out` goes last with its final flush.
  Output out(outFile);
  // Every message of the reader, in order with the records; no message boxes.
  const bool wasDebug = theProgramServices.IsDebugMode();
  theProgramServices.SetDebugMode(false);
  if (mode == Mode::Summary) {
    // The empty observer swallows the messages, so the summary holds nothing but counts.
    theProgramServices.SetErrorObserver([](const KFX_Error&) {});
  } else {
    // Runs while the reader is working, which puts each message ahead of the line for the result
    // being read.
    theProgramServices.SetErrorObserver([&out](const KFX_Error& e) {
      out.Put("MSG ");
      out.Put(e.Description());
      out.Put('\n');
    });
  }
  // The services object is global, so each return path below has to undo both settings; the
  // destructor does it.
  struct Restore {
    bool debug;
    ~Restore() {
      theProgramServices.SetErrorObserver(nullptr);
      theProgramServices.SetDebugMode(debug);
    }
  } restore{wasDebug};

  KFX_FDATInputFile in;
  if (!in.Open(path)) {
    // Open may have reported messages into `out`; they are handed on before the error line is
    // written.
    out.Flush();
    std::fprintf(err, "fdatdump: %s: not a job log\n", path);
    return 1;
  }

  if (mode == Mode::Summary) {
    Summary(in, out);
    return 0;
  }

  Fields fields(out);
  const bool decode = mode == Mode::Decode;
  RecordLine(out, FDAT_ID_INIT_HEADER, sizeof(FDAT_INIT_HEADER));
  if (decode) DecodeOpening(in, 1, fields);
  RecordLine(out, FDAT_ID_INIT_PROGRAM, sizeof(FDAT_INIT_PROGRAM));
  if (decode) DecodeOpening(in, 2, fields);
  // The length still belongs to the info record here, because LoadNext has not been called yet.
  // The two records before it are listed with their struct sizes.
  RecordLine(out, FDAT_ID_INIT_INFO, in.GetLength());
  if (decode) DecodeOpening(in, 3, fields);
  for (;;) {
    int id = in.LoadNext();
    // The line is printed before the end test, so the list closes with the line for result 0.
    RecordLine(out, id, in.GetLength());
    if (id == 0) break;
    if (decode && id > 0) Decode(in, id, fields);
  }
  return 0;
}

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Mode mode = Mode::List;
  const char* path = nullptr;
  bool modeSeen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Help takes effect where it is met, so an invalid argument before it wins. It goes to `out`,
    // while usage errors go to `err`.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--summary" || arg == "--decode") {
      // A second mode option is refused even when it repeats the first.
      if (modeSeen) {
        std::fputs(kUsage, err);
        return 2;
      }
      modeSeen = true;
      mode = arg == "--summary" ? Mode::Summary : Mode::Decode;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      std::fprintf(err, "fdatdump: unknown option %s\n", argv[i]);
      std::fputs(kUsage, err);
      return 2;
    } else if (path) {
      std::fputs(kUsage, err);
      return 2;
    } else {
      // A lone dash and an empty argument also arrive here and count as the path.
      path = argv[i];
    }
  }
  if (!path) {
    std::fputs(kUsage, err);
    return 2;
  }
  return Dump(path, mode, out, err);
}

}  // namespace fdatdump
