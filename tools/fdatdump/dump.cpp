/*
 * Turns a job log into text. Run reads the command line and hands the path and mode to Dump, which
 * opens the log, routes the reader's messages and then either counts identifiers in Summary or
 * prints one line per LoadNext result until it returns 0. With --decode, the payload of a record
 * is copied into a local buffer and ShowFields walks its layout table, passing each value to a
 * Fields method that formats it. Records, fields and messages share one Output, which keeps them
 * in the order in which they arise.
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
#include "tools/fdatdump/record_layouts.h"

namespace fdatdump {
namespace {

using kfx_units::kDegreesPerRadian;

// One large output buffer in front of a FILE*.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file), buffer_(new char[kSize]) {}
  // What is still buffered is written here, so the FILE* must outlive this object; it is not
  // closed.
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(char c) {
    if (used_ == kSize) Flush();
    buffer_[used_++] = c;
  }
  void Put(std::string_view text) {
    // Buffered bytes go out before an oversized text is written directly, which keeps the output
    // in order. Comparing with the room left cannot overflow, since used_ never exceeds kSize.
    if (text.size() > kSize - used_) {
      Flush();
      if (text.size() > kSize) {
        std::fwrite(text.data(), 1, text.size(), file_);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Int(long long value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Negating as unsigned is defined even for the smallest long long, whose positive value does
    // not fit the signed type. Digits are then stored from the end backwards: -120 stores 0, 2, 1
    // and last the sign. The loop body runs at least once, so 0 prints one digit.
    unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (value < 0) *--p = '-';
    Put(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = KFX_VFormat(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    // A longer text is cut to the 511 characters that fit before the final zero.
    Put(std::string_view(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1)));
  }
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

  void Name(const char* name) {
    out_.Put("    ");
    out_.Put(name);
    out_.Put(" = ");
  }
  // A text field of `size` bytes: up to its first zero byte.
  void Text(const char* name, const char* field, std::size_t size) {
    Name(name);
    // A field filled to its last byte has no zero byte; strnlen then stops at size.
    Quoted(std::string_view(field, strnlen(field, size)));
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
    out_.Printf(unit ? "%.10g %s\n" : "%.10g\n", v, unit);
  }
  void Single(const char* name, float v, const char* unit = nullptr) {
    Name(name);
    // Seven digits suit a float: 0.1f shows as 0.1, where ten digits would show 0.1000000015.
    out_.Printf(unit ? "%.7g %s\n" : "%.7g\n", static_cast<double>(v), unit);
  }
  void Angle(const char* name, double radians) {
    Name(name);
    out_.Printf("%.12f rad (%.9f deg)\n", radians, radians * kDegreesPerRadian);
  }
  void TimeOfDay(const char* name, float seconds) {
    Name(name);
    double s = seconds;
    // The range is tested before the cast, as converting a NaN or a huge value to long is
    // undefined. 3661.5 gives whole = 3661 and prints 01:01:01.500. Hours do not wrap at 24: 90000
    // prints 25:00:00.000.
    if (std::isfinite(s) && s >= 0 && s < 1e7) {
      long whole = static_cast<long>(s);
      out_.Printf("%.3f s (%02ld:%02ld:%06.3f)\n", s, whole / 3600, whole / 60 % 60, s - static_cast<double>(whole / 60 * 60));
    } else {
      out_.Printf("%.7g s\n", s);
    }
  }
  void Time(const char* name, const FDAT_SYSTEMTIME& t) {
    Name(name);
    out_.Printf("%04u-%02u-%02u %02u:%02u:%02u.%03u (day of week %u)\n", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds, t.dayOfWeek);
  }
  // A value with its meaning, e.g. "2 (on)"; the bare number when
  // `meaning` is null.
  void Meaning(const char* name, unsigned long long value, const char* meaning) {
    Name(name);
    if (meaning) out_.Printf("%llu (%s)\n", value, meaning);
    else out_.Printf("%llu\n", value);
  }
  // "name[i]", or "name[i].field" with a field, valid until the next call.
  const char* Indexed(const char* name, int i, const char* field = nullptr) {
    // The buffer is shared by successive calls, so ShowFields makes a name, lets ShowValue print
    // it and only then makes the next.
    if (field) KFX_FormatTo(indexed_, sizeof indexed_, "%s[%d].%s", name, i, field);
    else KFX_FormatTo(indexed_, sizeof indexed_, "%s[%d]", name, i);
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
    // Read as unsigned char, bytes from 128 up compare as above 126 instead of negative; byte 0x80
    // comes out as \x80.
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

// ---- fields by layout ------------------------------------------------------------------
// The values of a payload, read at the offsets of its layout (the job log is
// little-endian, as is every machine this runs on).
unsigned long long UnsignedAt(const unsigned char* p, std::size_t size) {
  // memcpy reads a value from any address, even one not aligned for its type. A size other than 1,
  // 2 or 4 is read as eight bytes.
  switch (size) {
    case 1: return p[0];
    case 2: { uint16_t v; std::memcpy(&v, p, sizeof v); return v; }
    case 4: { uint32_t v; std::memcpy(&v, p, sizeof v); return v; }
    default: { uint64_t v; std::memcpy(&v, p, sizeof v); return v; }
  }
}

long long SignedAt(const unsigned char* p, std::size_t size) {
  // The signed types carry the sign into the wider result: a single byte 0xFF gives -1, where
  // UnsignedAt gives 255.
  switch (size) {
    case 1: return static_cast<int8_t>(p[0]);
    case 2: { int16_t v; std::memcpy(&v, p, sizeof v); return v; }
    case 4: { int32_t v; std::memcpy(&v, p, sizeof v); return v; }
    default: { int64_t v; std::memcpy(&v, p, sizeof v); return v; }
  }
}

float SingleAt(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

double RealAt(const unsigned char* p, std::size_t size) {
  // The size tells float from double, so one kind of field can serve members of either type.
  if (size == sizeof(float)) return SingleAt(p);
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

const char* MeaningOf(const FieldLayout& field, unsigned long long value) {
  for (std::size_t i = 0; i < field.nameCount; ++i) {
    if (field.names[i].value == value) return field.names[i].name;
  }
  return nullptr;
}

// One value of `field` at `p`, shown under `name`.
void ShowValue(const FieldLayout& field, const char* name, const unsigned char* p, Fields& f) {
  switch (field.show) {
    case Show::Text: f.Text(name, reinterpret_cast<const char*>(p), field.size); break;
    case Show::Unsigned: f.Unsigned(name, UnsignedAt(p, field.size)); break;
    case Show::Signed: f.Signed(name, SignedAt(p, field.size)); break;
    case Show::Hex: f.Hex(name, static_cast<uint32_t>(UnsignedAt(p, field.size))); break;
    case Show::Real: f.Real(name, RealAt(p, field.size), field.unit); break;
    case Show::Single: f.Single(name, SingleAt(p), field.unit); break;
    case Show::Angle: f.Angle(name, RealAt(p, field.size)); break;
    case Show::TimeOfDay: f.TimeOfDay(name, SingleAt(p)); break;
    case Show::Time: {
      FDAT_SYSTEMTIME t;
      std::memcpy(&t, p, sizeof t);
      f.Time(name, t);
      break;
    }
    case Show::Named: {
      // The masked bits are compared in place, without a shift, so the names must list values as
      // they stand under the mask. With mask 7, 0x0A gives 2. A value without a name is printed as
      // a bare number.
      const unsigned long long value = UnsignedAt(p, field.size) & field.mask;
      f.Meaning(name, value, MeaningOf(field, value));
      break;
    }
    case Show::Flag: f.Unsigned(name, (UnsignedAt(p, field.size) & field.mask) ? 1 : 0); break;
    case Show::Group: break;  // shown by ShowFields
  }
}

// A record of a group with every text empty is left out.
bool AllTextsEmpty(const RecordLayout& layout, const unsigned char* bytes) {
  // Only the first byte of each text counts, and other kinds of field are ignored, so a record
  // holding numbers but no text is left out too.
  for (std::size_t i = 0; i < layout.count; ++i) {
    const FieldLayout& field = layout.fields[i];
    if (field.show == Show::Text && bytes[field.offset] != 0) return false;
  }
  return true;
}

// Prints fields in table order. An entry is a group, an array (count above 0) or a single value.
// The bytes must cover the whole layout, because values are read at their offsets without looking
// at a length.
void ShowFields(const RecordLayout& layout, const unsigned char* bytes, Fields& f) {
  for (std::size_t i = 0; i < layout.count; ++i) {
    const FieldLayout& field = layout.fields[i];
    const unsigned char* at = bytes + field.offset;
    if (field.show == Show::Group) {
      const RecordLayout& group = *field.group;
      // The size of a group field is the distance from one record to the next. Numbers follow the
      // position, not the records shown: with firstIndex 1 and an empty second record, the output
      // goes from [1] to [3].
      for (int k = 0; k < field.count; ++k) {
        const unsigned char* record = at + static_cast<std::size_t>(k) * field.size;
        if (AllTextsEmpty(group, record)) continue;
        for (std::size_t j = 0; j < group.count; ++j) {
          const FieldLayout& member = group.fields[j];
          ShowValue(member, f.Indexed(field.name, field.firstIndex + k, member.name), record + member.offset, f);
        }
      }
    } else if (field.count > 0) {
      for (int k = 0; k < field.count; ++k) {
        ShowValue(field, f.Indexed(field.name, field.firstIndex + k), at + static_cast<std::size_t>(k) * field.size, f);
      }
    } else {
      ShowValue(field, field.name, at, f);
    }
  }
}

void DecodeOpening(const KFX_FDATInputFile& in, int which, Fields& f) {
  // The argument is 1, 2 or 3. These records come from the reader's accessors as whole structures,
  // not from the current payload, so no tail has to be filled in.
  const void* record = which == 1   ? static_cast<const void*>(&in.InitHeader())
                       : which == 2 ? static_cast<const void*>(&in.InitProgram())
                                    : static_cast<const void*>(&in.InitInfo());
  ShowFields(OpeningLayout(which), static_cast<const unsigned char*>(record), f);
}

// The fields of the record just read. An older, shorter record is said to
// be one and its missing tail reads as zero; pause, resume and the records
// without a layout have no fields.
void Decode(const KFX_FDATInputFile& in, int id, Fields& f) {
  const RecordLayout* layout = LayoutOf(id);
  if (!layout) return;
  unsigned char bytes[kLargestLayout];
  // n must not exceed the layout size, or the length given to memset would wrap. With a 40-byte
  // layout and 28 bytes delivered, the last 12 are zeroed, so ShowFields never reads uninitialised
  // bytes. A record longer than its layout gets no note.
  const std::size_t n = in.GetPayload(layout->size, bytes);
  std::memset(bytes + n, 0, layout->size - n);
  if (in.GetLength() < layout->size) f.Short(in.GetLength(), layout->size);
  ShowFields(*layout, bytes, f);
}

// The line of one LoadNext result.
void RecordLine(Output& out, int result, uint16_t length) {
  out.Int(result);
  out.Put(' ');
  // The results 0 and -1 carry no record, so their length is shown as 0 whatever the reader holds.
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
  // Open has already taken in the opening records, so they are counted here and not in the loop.
  listed[FDAT_ID_INIT_HEADER] = listed[FDAT_ID_INIT_PROGRAM] = listed[FDAT_ID_INIT_INFO] = 1;
  for (int id; (id = in.LoadNext()) != 0;) {
    // Seen as unsigned, -1 is a very large number and fails this test, so one comparison guards
    // both ends of the array.
    if (static_cast<unsigned>(id) < kListed) {
      ++listed[id];
    } else if (id < 0) {
      ++notFound;
    } else {
      if (!others) others = std::make_unique<uint64_t[]>(65536);
      ++others[id];
    }
  }
  auto line = [&out](int id, uint64_t count) {
    out.Int(id);
    out.Put(' ');
    out.Int(static_cast<long long>(count));
    if (id > 0) {
      if (const char* name = FDAT_RecordName(static_cast<uint16_t>(id))) {
        out.Put(' ');
        out.Put(name);
      }
    }
    out.Put('\n');
  };
  // Lines come out in ascending order, with -1 in front; an identifier that was not seen gets no
  // line.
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
  if (::stat(path, &st) != 0) {
    std::fprintf(err, "fdatdump: %s: cannot open\n", path);
    return 1;
  }

  // Declared before restore and the reader, so it is destroyed after them: the observer below
  // holds a reference to it and must be gone first.
  Output out(outFile);
  // Every message of the reader, in order with the records; no message boxes.
  const bool wasDebug = theProgramServices.IsDebugMode();
  theProgramServices.SetDebugMode(false);
  if (mode == Mode::Summary) {
    theProgramServices.SetErrorObserver([](const KFX_Error&) {});
  } else {
    theProgramServices.SetErrorObserver([&out](const KFX_Error& e) {
      out.Put("MSG ");
      out.Put(e.Description());
      out.Put('\n');
    });
  }
  // Runs on each return below, so the shared services do not keep an observer that refers to a
  // destroyed Output.
  struct Restore {
    bool debug;
    ~Restore() {
      theProgramServices.SetErrorObserver(nullptr);
      theProgramServices.SetDebugMode(debug);
    }
  } restore{wasDebug};

  KFX_FDATInputFile in;
  if (!in.Open(path)) {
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
  // GetLength describes the latest record, which after Open is the third; the first two lengths
  // come from their structures.
  RecordLine(out, FDAT_ID_INIT_HEADER, sizeof(FDAT_INIT_HEADER));
  if (decode) DecodeOpening(in, 1, fields);
  RecordLine(out, FDAT_ID_INIT_PROGRAM, sizeof(FDAT_INIT_PROGRAM));
  if (decode) DecodeOpening(in, 2, fields);
  RecordLine(out, FDAT_ID_INIT_INFO, in.GetLength());
  if (decode) DecodeOpening(in, 3, fields);
  for (;;) {
    int id = in.LoadNext();
    // The line is written before the test for 0, which gives the list its closing "0 0". A result
    // of -1 is listed and reading goes on.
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
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--summary" || arg == "--decode") {
      // A second mode is refused even when it repeats the first.
      if (modeSeen) {
        std::fputs(kUsage, err);
        return 2;
      }
      modeSeen = true;
      mode = arg == "--summary" ? Mode::Summary : Mode::Decode;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      // A single "-" does not get here; it is taken as the file name.
      std::fprintf(err, "fdatdump: unknown option %s\n", argv[i]);
      std::fputs(kUsage, err);
      return 2;
    } else if (path) {
      std::fputs(kUsage, err);
      return 2;
    } else {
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
