// Reading layout template files (.flyx) into the report's item tree.
//
// A record is a line whose first character is '#'; its fields are split at
// ',' and '='. Field 1 is the record keyword, field 2 the name, the rest the
// parameters. Positions are thousandths of an inch, y downward, relative to
// the container. Fonts always go to the Initial section; areas never nest.

#include "report/layout_loader.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/c_number.h"
#include "core/parse_string.h"
#include "core/program_services.h"
#include "core/string_code.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/sheet.h"
#include "report/template.h"

namespace TALVO::REPORT {

namespace {

enum RecordKind { REC_PAGE = 0, REC_SECTION = 1, REC_AREA = 2, REC_FONT = 4, REC_TEXT = 5,
                  REC_LINE = 6, REC_RECTANGLE = 7, REC_IMAGE = 8, REC_NONE = 255 };
enum SectionKind { SEC_INITIAL = 0, SEC_HEADER = 1, SEC_JOBDATA = 2, SEC_PRODUCT = 3, SEC_MIX = 4 };

const KFX_StringCodeEntry kRecords[] = {{"Page", REC_PAGE},   {"Section", REC_SECTION},     {"Area", REC_AREA},
                                        {"Font", REC_FONT},   {"Text", REC_TEXT},           {"Line", REC_LINE},
                                        {"Rectangle", REC_RECTANGLE}, {"Image", REC_IMAGE}, {nullptr, 0}};
const KFX_StringCodeEntry kWeights[] = {{"Normal", 400}, {"Bold", 700}, {nullptr, 0}};
const KFX_StringCodeEntry kAlignments[] = {{"Left", ALIGN_LEFT}, {"Right", ALIGN_RIGHT}, {"Center", ALIGN_CENTER},
                                           {nullptr, 0}};
const KFX_StringCodeEntry kSections[] = {{"Initial", SEC_INITIAL}, {"Header", SEC_HEADER}, {"JobData", SEC_JOBDATA},
                                         {"ProductData", SEC_PRODUCT}, {"ProductMix", SEC_MIX}, {nullptr, 0}};

constexpr std::size_t kFieldSize = 260;  // names and texts: at most 259 characters
constexpr int kLineCapacity = 259;
// Positions and sizes are thousandths of an inch: a layout reaches a few
// sheets at most, so anything beyond 500 inches either way is brought to that
// limit before the pagination adds and multiplies them. Font heights, line
// spacing and line widths stay within 20 inches.
constexpr int kCoordinateLimit = 500000;
constexpr int kFontLimit = 20000;
// What a sheet (KFX_Sheet, a US Letter sheet) can show bounds what the layout
// may ask to be drawn. Type and line spacing smaller than a point (1/72 inch)
// show as nothing, so font heights (other than 0, the default) and line
// spacing are at least 14; a text box is at most a sheet long, and so lays
// out at most the lines a sheet holds. The images of a layout together cover
// at most a sheet's area: a coverage map has a pixel for every 10 by 10, so
// each product's map then has at most the 935,000 pixels of a sheet, however
// the images are cut. An image that would pass that is made smaller, its
// shape kept, to what is left.
constexpr int kSheetWidth = KFX_Sheet::kWidth;
constexpr int kSheetLength = KFX_Sheet::kHeight;
constexpr int kSmallestType = 14;
constexpr long long kImageAreaLimit = static_cast<long long>(kSheetWidth) * kSheetLength;

// Reads the fields of one record.
class Record {
 public:
  explicit Record(KFX_ParseString& parser) : parser_(parser) {}
  bool Has(int index) const { return index < parser_.FieldCount(); }
  // A position or size, within the coordinate limit.
  int Coordinate(int index) { return Bounded(index, kCoordinateLimit); }
  // A font height, a line spacing or a line width.
  int Size(int index) { return Bounded(index, kFontLimit); }
  // A font height or a line spacing: a size, and no smaller than type can
  // be (0 stays: a default height, a font that holds no line).
  int TypeSize(int index) {
    const int size = Size(index);
    if (size == 0 || size >= kSmallestType || size <= -kSmallestType) return size;
    outOfRange_ = true;
    return size < 0 ? -kSmallestType : kSmallestType;
  }
  // A text box's height: a coordinate, at most a sheet long.
  int BoxHeight(int index) {
    const int height = Coordinate(index);
    if (height <= kSheetLength) return height;
    outOfRange_ = true;
    return kSheetLength;
  }
  // A number brought to a limit that is not the record's own.
  void MarkOutOfRange() { outOfRange_ = true; }
  // Whether a number of this record was brought to its limit; cleared by
  // asking.
  bool TakeOutOfRange() { return std::exchange(outOfRange_, false); }
  uint32_t Color(int index) { return static_cast<uint32_t>(parser_.FieldHexInt(index)) & 0xFFFFFF; }
  std::string Text(int index) {
    char buf[kFieldSize];
    parser_.CopyField(index, buf, sizeof buf);
    return buf;
  }
  int Keyword(int index, const KFX_StringCodeEntry* table, int defaultCode) {
    char buf[kFieldSize];
    parser_.CopyField(index, buf, sizeof buf);
    KFX_StringCode codes;
    return codes.GetCode(buf, table, defaultCode);
  }

 private:
  int Bounded(int index, int limit) {
    const int value = parser_.FieldInt(index);
    if (value >= -limit && value <= limit) return value;
    outOfRange_ = true;
    return value < 0 ? -limit : limit;
  }

  KFX_ParseString& parser_;
  bool outOfRange_ = false;
};

// The last field each record kind reads as a keyword or a font name; a
// record that ends before it is skipped.
int RequiredFields(int kind) {
  switch (kind) {
    case REC_SECTION: return 3;
    case REC_FONT: return 5;
    case REC_TEXT: return 10;
    default: return 0;
  }
}

}  // namespace

bool LoadLayout(TEMPLATE& report, const char* path) {
  if (!path) return false;
  std::FILE* file = std::fopen(path, "re");
  if (!file) return false;
  struct stat st;
  if (::fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return false;
  }

  report.Clear();
  PAGE& page = report.GetPage();
  SECTION* const initial = report.GetInitialSection();
  ITEM_ARRAY* const products = report.GetProductList();
  ITEM_ARRAY* const mixes = report.GetMixList();
  products->Add(std::make_unique<SECTION>());
  mixes->Add(std::make_unique<SECTION>());

  SECTION* section = initial;
  ITEM_ARRAY* container = &initial->items;

  // Image files are looked up in the template's own folder.
  std::string folder;
  if (char* resolved = ::realpath(path, nullptr)) {
    folder = resolved;
    std::free(resolved);
    folder.erase(folder.rfind('/') + 1);
  }

  KFX_ParseString parser;
  Record record(parser);
  char line[kLineCapacity + 1];
  int lineNumber = 0;
  // The area the layout's images cover so far.
  long long imageArea = 0;
  while (std::fgets(line, sizeof line, file)) {
    ++lineNumber;
    if (line[0] != '#') continue;
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    parser.Load(line);

    if (!record.Has(1)) {
      theProgramServices.DebugPrintf("LoadTemplate Record Error: line %d has no record keyword: %s", lineNumber, line);
      continue;
    }
    int kind = record.Keyword(1, kRecords, REC_NONE);
    int required = RequiredFields(kind);
    if (required && !record.Has(required - 1)) {
      theProgramServices.DebugPrintf("LoadTemplate Record Error: line %d ends too early: %s", lineNumber, line);
      continue;
    }

    switch (kind) {
      case REC_PAGE: {
        int marginX = record.Coordinate(3), marginY = record.Coordinate(4);
        page.x = marginX;
        page.y = marginY;
        page.width = kSheetWidth - 2 * marginX;
        page.height = kSheetLength - 2 * marginY;
        page.pageLength = kSheetLength;
        break;
      }
      case REC_SECTION: {
        switch (record.Keyword(2, kSections, SEC_INITIAL)) {
          case SEC_HEADER: section = report.GetHeaderSection(); break;
          case SEC_JOBDATA: section = report.GetJobSection(); break;
          case SEC_PRODUCT: section = static_cast<SECTION*>(products->GetAt(0)); break;
          case SEC_MIX: section = static_cast<SECTION*>(mixes->GetAt(0)); break;
          default: section = initial; break;
        }
        section->x = section->y = 0;
        section->width = record.Coordinate(3);
        section->height = record.Coordinate(4);
        section->repeatAsPageHeader = section == report.GetHeaderSection();
        container = &section->items;
        break;
      }
      case REC_AREA: {
        auto area = std::make_unique<AREA>();
        area->SetName(record.Text(2).c_str());
        area->x = record.Coordinate(3);
        area->y = record.Coordinate(4);
        area->width = record.Coordinate(5);
        area->height = record.Coordinate(6);
        container = &area->items;
        section->items.Add(std::move(area));
        break;
      }
      case REC_FONT: {
        auto font = std::make_unique<FONT>();
        font->SetName(record.Text(2).c_str());
        font->SetFaceName(record.Text(3).c_str());
        font->weight = record.Keyword(4, kWeights, 400);
        font->height = record.TypeSize(5);
        font->lineSpacing = record.TypeSize(6);
        font->color = report.RgbToColor(record.Color(7));
        initial->items.Add(std::move(font));
        break;
      }
      case REC_TEXT: {
        auto text = std::make_unique<TEXT>();
        text->SetName(record.Text(2).c_str());
        // A number of 1 or more is a string of the string table; anything
        // else is the text itself.
        std::string field = record.Text(3);
        int number = KFX_AtoI(field.c_str());
        text->SetText(number >= 1 ? KFX_LoadString(static_cast<uint32_t>(number)).c_str() : field.c_str());
        text->x = record.Coordinate(4);
        text->y = record.Coordinate(5);
        text->width = record.Coordinate(6);
        text->height = record.BoxHeight(7);
        text->alignment = record.Keyword(8, kAlignments, ALIGN_LEFT);
        text->font = static_cast<FONT*>(initial->items.Find(record.Text(9).c_str(), TYPE_FONT));
        container->Add(std::move(text));
        break;
      }
      case REC_LINE: {
        auto item = std::make_unique<LINE>();
        item->SetName(record.Text(2).c_str());
        item->x1 = record.Coordinate(3);
        item->y1 = record.Coordinate(4);
        item->x2 = record.Coordinate(5);
        item->y2 = record.Coordinate(6);
        item->color = report.RgbToColor(record.Color(7));
        container->Add(std::move(item));
        break;
      }
      case REC_RECTANGLE: {
        auto item = std::make_unique<RECTANGLE>();
        item->SetName(record.Text(2).c_str());
        item->x = record.Coordinate(3);
        item->y = record.Coordinate(4);
        item->width = record.Coordinate(5);
        item->height = record.Coordinate(6);
        item->lineColor = report.RgbToColor(record.Color(7));
        item->fillColor = report.RgbToColor(record.Color(8));
        item->lineWidth = record.Size(9);
        container->Add(std::move(item));
        break;
      }
      case REC_IMAGE: {
        auto item = std::make_unique<IMAGE>();
        item->SetName(record.Text(2).c_str());
        item->x = record.Coordinate(3);
        item->y = record.Coordinate(4);
        item->width = record.Coordinate(5);
        item->height = record.Coordinate(6);
        const long long area = std::llabs(static_cast<long long>(item->width) * item->height);
        if (area > kImageAreaLimit - imageArea) {
          const double scale = std::sqrt(static_cast<double>(kImageAreaLimit - imageArea) / static_cast<double>(area));
          item->width = static_cast<int>(item->width * scale);
          item->height = static_cast<int>(item->height * scale);
          record.MarkOutOfRange();
        }
        imageArea += std::llabs(static_cast<long long>(item->width) * item->height);
        std::string name = record.Text(7);
        if (!name.empty()) {
          std::string beside = folder + name;
          item->SetImageFile(!folder.empty() && KFX_IsRegularFile(beside) ? beside.c_str() : name.c_str());
        }
        container->Add(std::move(item));
        break;
      }
      default:
        theProgramServices.DebugPrintf("LoadTemplate Type Error:  %d", kind);
        break;
    }
    if (record.TakeOutOfRange())
      theProgramServices.DebugPrintf("LoadTemplate Record Error: line %d holds a number beyond its limit: %s",
                                     lineNumber, line);
  }
  std::fclose(file);
  return true;
}

}  // namespace TALVO::REPORT
