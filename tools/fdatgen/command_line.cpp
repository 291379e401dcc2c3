// The options of fdatgen: their checks, the usage text and the command line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/c_number.h"
#include "joblog/fdat_records.h"
#include "tools/fdatgen/calendar.h"
#include "tools/fdatgen/simulator.h"

namespace fdatgen {
namespace {

using sim::kSecondsPerDay;

// Accepts the text only when all of it is a decimal number within low and high, both included. On
// failure `value` keeps what it held.
bool ParseInt(const char* text, int64_t low, int64_t high, int64_t& value) {
  if (!text || !*text) return false;
  // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// A leading minus is refused because strtoull would take it and wrap the result to a huge number.
// Base 0 lets the prefix choose the notation: 0x10 is 16, 010 is 8 and 10 is 10.
bool ParseUnsigned(const char* text, uint64_t& value) {
  if (!text || !*text || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

// Text left over after the number is refused, and so are infinities and NaN, so the range checks
// that follow see finite values.
bool ParseDouble(const char* text, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  double v = KFX_StrToDouble(text, &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

// Returns the first problem found, or an empty string when the options can be used. It takes the
// finished set, so it can also test rules that join two options, such as --chain with --products,
// whatever their order on the command line.
std::string CheckOptions(const SimulatorOptions& o) {
  if (o.output.empty()) return "no output file given (--output FILE)";
  if (o.products < 1 || o.products > FDAT_MAX_CHANNELS) return "--products must be 1 to 5";
  if (o.booms < 1 || o.booms > 16) return "--booms must be 1 to 16";
  if (o.hz < 1 || o.hz > 10) return "--hz must be 1 to 10";
  // 0 means that no record count was given. The lowest count, 3, leaves room for just the opening
  // records.
  if (o.records != 0 && (o.records < 3 || o.records > 200000000)) return "--records must be 3 to 200000000";
  // 0 stands for not given here too; Drive then falls back to the default duration.
  if (o.duration < 0 || o.duration > 30 * kSecondsPerDay) return "--duration must be 1 to 2592000 seconds";
  if (o.records != 0 && o.duration != 0) return "give either --records or --duration, not both";
  // With >=, a text as long as the field is refused, which leaves one byte for the terminating
  // zero.
  if (o.formatVersion.size() >= sizeof(FDAT_INIT_HEADER::fdatVersion)) return "--format-version: at most 10 characters";
  if (o.programVersion.size() >= sizeof(FDAT_INIT_PROGRAM::prgVersion)) return "--program-version: at most 10 characters";
  if (o.chain && o.products < 2) return "--chain needs at least 2 products";
  // The count matters only when damage was asked for, so it is not checked otherwise.
  if (o.damage != Damage::None && (o.damageCount < 1 || o.damageCount > 100000)) return "--damage-count must be 1 to 100000";
  // Written as a negated range so that a NaN, which fails every comparison, is refused as well.
  if (!(o.latitude >= -80 && o.latitude <= 80)) return "--lat must be -80 to 80 degrees";
  if (!(o.longitude >= -179 && o.longitude <= 179)) return "--lon must be -179 to 179 degrees";
  return {};
}

// The defaults and ranges quoted here are plain text; they must be changed by hand together with
// the checks and the default options.
const char* UsageText() {
  return "usage: fdatgen --output FILE [options]\n"
         "Writes a simulated job log: one field worked in serpentine passes.\n"
         "\n"
         "  -o, --output FILE        job log to write (required)\n"
         "  --seed N                 random seed (default 1); the same seed gives the same file\n"
         "  --records N              total records, the three opening records included\n"
         "  --duration SECONDS       length of the job instead (default 1800)\n"
         "  --hz N                   GPS fixes a second, 1 to 10 (default 5)\n"
         "  --products N             product channels, 1 to 5 (default 2)\n"
         "  --booms N                boom sections, 1 to 16 (default 6)\n"
         "  --chain                  the last 2 or 3 channels apply one product together\n"
         "  --lat DEGREES            latitude of the field's centre (default 42.025)\n"
         "  --lon DEGREES            longitude of the field's centre (default -93.618)\n"
         "  --format-version TEXT    format version of the file header (default 0.2)\n"
         "  --program-version TEXT   version of the writing program (default 3.10; below 2.03\n"
         "                           readers accept every record header)\n"
         "  --old-lengths            older, shorter forms of the field, misc, product and\n"
         "                           scouting header records\n"
         "  --no-scouting            no scouting objects and no field boundary\n"
         "  --no-pauses              no pause and resume records\n"
         "  --damage KIND            garbage (random bytes between records), cut (the file ends\n"
         "                           inside a record) or both\n"
         "  --damage-count N         garbage runs to insert (default 1)\n"
         "  -v, --verbose            one summary line on standard error\n"
         "  -h, --help               this text\n";
}

// Walks the arguments once and stores each option in `o` as it is read, so a repeated option keeps
// its last value. Help and errors return at once, leaving the options read so far in `o` and later
// arguments unread. Run is returned only after CheckOptions has accepted the whole set.
ParseResult ParseArguments(int argc, const char* const* argv, SimulatorOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInline = false;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first equals sign only, so --output=a=b names the file a=b. Cutting `arg`
      // down to the name lets the comparisons below serve both spellings.
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        hasInline = true;
      }
    }
    // Fetches the value of the current option. A null `out` with a true result means that the
    // value came after an equals sign and is in `value`; otherwise the next argument is used up by
    // moving `i` on, so the loop does not read it as an option.
    auto take = [&](const char*& out) -> bool {
      if (hasInline) {
        out = nullptr;
        return true;
      }
      if (i + 1 >= argc) {
        error = arg + ": missing value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto next = [&](std::string& out) -> bool {
      const char* p;
      if (!take(p)) return false;
      // An inline value may be empty, as in --output=; the number parsers refuse that, and
      // CheckOptions refuses an empty output name.
      out = p ? p : value;
      return true;
    };
    // The error names the option, the range and the text: --hz=99 gives "--hz: not a whole number
    // from 1 to 10: 99".
    auto intArg = [&](int64_t low, int64_t high, int64_t& out) -> bool {
      std::string text;
      if (!next(text)) return false;
      if (!ParseInt(text.c_str(), low, high, out)) {
        error = arg + ": not a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text;
        return false;
      }
      return true;
    };
    auto doubleArg = [&](double& out) -> bool {
      std::string text;
      if (!next(text)) return false;
      if (!ParseDouble(text.c_str(), out)) {
        error = arg + ": not a number: " + text;
        return false;
      }
      return true;
    };

    int64_t n = 0;
    if (arg == "-h" || arg == "--help") return ParseResult::Help;
    if (arg == "-v" || arg == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (arg == "-o" || arg == "--output") {
      if (!next(o.output)) return ParseResult::Error;
    } else if (arg == "--seed") {
      std::string text;
      if (!next(text)) return ParseResult::Error;
      if (!ParseUnsigned(text.c_str(), o.seed)) {
        error = "--seed: not an unsigned number: " + text;
        return ParseResult::Error;
      }
    } else if (arg == "--products") {
      if (!intArg(1, 5, n)) return ParseResult::Error;
      o.products = static_cast<int>(n);
    } else if (arg == "--booms") {
      if (!intArg(1, 16, n)) return ParseResult::Error;
      o.booms = static_cast<int>(n);
    } else if (arg == "--records") {
      if (!intArg(3, 200000000, n)) return ParseResult::Error;
      o.records = n;
    } else if (arg == "--duration") {
      if (!doubleArg(o.duration)) return ParseResult::Error;
      // An explicit 0 must be caught here, since CheckOptions would take it for a duration that
      // was not given.
      if (o.duration <= 0) {
        error = "--duration must be above 0";
        return ParseResult::Error;
      }
    } else if (arg == "--hz") {
      if (!intArg(1, 10, n)) return ParseResult::Error;
      o.hz = static_cast<int>(n);
    } else if (arg == "--format-version") {
      if (!next(o.formatVersion)) return ParseResult::Error;
    } else if (arg == "--program-version") {
      if (!next(o.programVersion)) return ParseResult::Error;
    } else if (arg == "--old-lengths") {
      o.oldLengths = true;
    } else if (arg == "--chain") {
      o.chain = true;
    } else if (arg == "--no-scouting") {
      o.scouting = false;
    } else if (arg == "--no-pauses") {
      o.pauses = false;
    } else if (arg == "--damage") {
      std::string kind;
      if (!next(kind)) return ParseResult::Error;
      if (kind == "garbage") o.damage = Damage::Garbage;
      else if (kind == "cut") o.damage = Damage::Cut;
      else if (kind == "both") o.damage = Damage::Both;
      else {
        error = "--damage: expected garbage, cut or both, not " + kind;
        return ParseResult::Error;
      }
    } else if (arg == "--damage-count") {
      if (!intArg(1, 100000, n)) return ParseResult::Error;
      o.damageCount = static_cast<int>(n);
    } else if (arg == "--lat") {
      if (!doubleArg(o.latitude)) return ParseResult::Error;
    } else if (arg == "--lon") {
      if (!doubleArg(o.longitude)) return ParseResult::Error;
    } else {
      error = "unknown option: " + arg;
      return ParseResult::Error;
    }
  }
  // Needed even though many values were checked above: latitude, longitude, the version lengths
  // and the required output file are tested only here.
  std::string problem = CheckOptions(o);
  if (!problem.empty()) {
    error = problem;
    return ParseResult::Error;
  }
  return ParseResult::Run;
}

}  // namespace fdatgen
