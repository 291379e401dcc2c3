// The default layouts the program ships, English and one per language: each
// loads cleanly, holds the English layout's items in the same order (names,
// kinds, fonts, and which texts are filled from the job), and every fixed
// label, in its language's own texts, fits its box in its font and stays
// inside its area without running into another text.
//
// Text widths come from the font files the layout's "Arial" resolves to
// (Liberation Sans, with Arial's metrics), summed advance by advance as the
// report's surfaces measure them (no kerning), at the size a PDF and a printer
// draw, and at the whole pixel size the screen draws at actual size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/windows1252.h"
#include "report/font.h"
#include "report/template.h"
#include "report/text.h"
#include "tests/support/test_support.h"
#include "report/layout_loader.h"

using namespace TALVO::REPORT;

namespace {

const std::string kSource = FDAT_SOURCE_DIR;

// ---- a language's texts, as its string file gives them ----------------------

// The string file (UTF-8, number, tab, text; \n, \t and \\ escaped) as the
// language library holds it: Windows-1252.
class StringFile : public KFX_StringTable {
 public:
  explicit StringFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
      std::string text;
      for (std::size_t i = tab + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char next = line[++i];
          text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
          text += line[i];
        }
      }
      texts_[static_cast<uint32_t>(std::stoul(line.substr(0, tab)))] = KFX_Utf8ToWindows1252(text);
    }
  }
  const char* Find(uint32_t id) const override {
    auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : it->second.c_str();
  }
  bool Empty() const { return texts_.empty(); }

 private:
  std::map<uint32_t, std::string> texts_;
};

// ---- advance widths of a TrueType font ---------------------------------------

class FontWidths {
 public:
  explicit FontWidths(const std::string& path) : data_(fdattest::ReadFile(path)) {
    if (data_.size() < 12) return;
    uint32_t head = 0, hhea = 0, hmtx = 0, cmap = 0;
    for (uint32_t i = 0, n = U16(4); i < n; ++i) {
      const uint32_t entry = 12 + 16 * i;
      const std::string tag = data_.substr(entry, 4);
      const uint32_t offset = U32(entry + 8);
      if (tag == "head") head = offset;
      if (tag == "hhea") hhea = offset;
      if (tag == "hmtx") hmtx = offset;
      if (tag == "cmap") cmap = offset;
    }
    if (!head || !hhea || !hmtx || !cmap) return;
    unitsPerEm_ = U16(head + 18);
    const uint32_t metrics = U16(hhea + 34);
    for (uint32_t i = 0; i < metrics; ++i) advances_.push_back(U16(hmtx + 4 * i));
    // The Windows Unicode map (platform 3, encoding 1), format 4.
    for (uint32_t i = 0, n = U16(cmap + 2); i < n; ++i) {
      const uint32_t record = cmap + 4 + 8 * i;
      if (U16(record) == 3 && U16(record + 2) == 1 && U16(cmap + U32(record + 4)) == 4) map_ = cmap + U32(record + 4);
    }
  }
  bool Usable() const { return unitsPerEm_ > 0 && !advances_.empty() && map_ != 0; }

  // The advance of each character (Windows-1252) of `text`, added up, in
  // font units.
  long Units(const std::string& text) const {
    long units = 0;
    for (unsigned char byte : text) {
      const uint32_t glyph = Glyph(KFX_Windows1252CodePoint(byte));
      units += advances_[std::min<std::size_t>(glyph, advances_.size() - 1)];
    }
    return units;
  }
  int UnitsPerEm() const { return unitsPerEm_; }

 private:
  uint32_t U16(std::size_t at) const {
    if (at + 2 > data_.size()) return 0;
    return static_cast<unsigned char>(data_[at]) << 8 | static_cast<unsigned char>(data_[at + 1]);
  }
  uint32_t U32(std::size_t at) const { return U16(at) << 16 | U16(at + 2); }
  uint32_t Glyph(char32_t code) const {
    const uint32_t segments = U16(map_ + 6) / 2;
    const uint32_t ends = map_ + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                   ranges = deltas + 2 * segments;
    for (uint32_t k = 0; k < segments; ++k) {
      if (code > U16(ends + 2 * k)) continue;
      const uint32_t start = U16(starts + 2 * k);
      if (code < start) return 0;
      const uint32_t delta = U16(deltas + 2 * k), range = U16(ranges + 2 * k);
      if (range == 0) return (code + delta) & 0xFFFF;
      const uint32_t glyph = U16(ranges + 2 * k + range + 2 * (code - start));
      return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
    }
    return 0;
  }

  std::string data_;
  int unitsPerEm_ = 0;
  std::vector<uint32_t> advances_;
  uint32_t map_ = 0;
};

const std::string kFontFolder = "/usr/share/fonts/truetype/liberation/";

const FontWidths& Regular() {
  static const FontWidths font(kFontFolder + "LiberationSans-Regular.ttf");
  return font;
}
const FontWidths& Bold() {
  static const FontWidths font(kFontFolder + "LiberationSans-Bold.ttf");
  return font;
}

// The width of one line of text in thousandths of an inch: at the font's
// character height (a PDF or a printer, hundreds of pixels an inch), and at
// the whole number of pixels the screen gets at 96 pixels an inch, whichever
// is wider.
int TextWidth(const FONT& font, const std::string& line) {
  const FontWidths& face = font.weight >= 700 ? Bold() : Regular();
  const double em = -font.height;
  const double units = static_cast<double>(face.Units(line)) / face.UnitsPerEm();
  const double screenPixels = std::lround(em * 96 / 1000);
  return static_cast<int>(std::ceil(std::max(units * em, units * screenPixels * 1000 / 96)));
}

// The lines a label is drawn as.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    std::size_t feed = text.find('\n', from), escaped = text.find("\\n", from);
    std::size_t end = std::min(feed, escaped);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) return lines;
    from = end + (end == feed ? 1 : 2);
  }
}

// ---- the layouts -------------------------------------------------------------

struct Layout {
  const char* file;     // in resources/
  const char* strings;  // in resources/strings/
};
const Layout kLayouts[] = {
    {"DefaultLayout.flyx", "en.txt"},
    {"DefaultLayout.es.flyx", "es.txt"},
    {"DefaultLayout.pt_BR.flyx", "pt_BR.txt"},
};

// One item as the comparison sees it.
struct Entry {
  std::string name;
  int type;
  std::string font;  // texts: the font's name
  bool label;        // texts: a fixed text, not one the job fills
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.name << " (type " << e.type << (e.label ? ", label" : "") << ", font " << e.font << ")";
}

const char* NameOf(const ITEM* item) { return item->GetName() ? item->GetName() : ""; }

void Flatten(const ITEM_ARRAY& list, std::vector<Entry>& out) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const ITEM* item = list.GetAt(i);
    if (!item) continue;
    Entry entry{NameOf(item), item->GetType(), "", false};
    if (item->GetType() == TYPE_TEXT) {
      const auto* text = static_cast<const TEXT*>(item);
      entry.font = text->font ? NameOf(text->font) : "";
      entry.label = text->GetText() && *text->GetText();
    }
    out.push_back(entry);
    if (const ITEM_ARRAY* inner = item->GetList()) Flatten(*inner, out);
  }
}

// Loads a layout with the language's texts active; the debug lines of
// skipped records and the error reports are kept.
class LoadedLayout {
 public:
  explicit LoadedLayout(const Layout& layout)
      : path(kSource + "/resources/" + layout.file), strings(kSource + "/resources/strings/" + layout.strings) {
    KFX_SetActiveStrings(&strings);
    theProgramServices.SetDebugMode(true);
    theProgramServices.SetDebugObserver([this](const char* line) { debugLines.push_back(line); });
    loaded = LoadLayout(report, path.c_str());
    theProgramServices.SetDebugObserver(nullptr);
    theProgramServices.SetDebugMode(false);
  }
  ~LoadedLayout() { KFX_SetActiveStrings(nullptr); }
  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    Flatten(report.GetPage().items, entries);
    return entries;
  }

  std::string path;
  StringFile strings;
  fdattest::CapturedReports captured;
  std::vector<std::string> debugLines;
  TEMPLATE report;
  bool loaded = false;
};

// Labels the report puts in a layout's box in place of the layout's own
// text: the single target rate takes the minimum's label.
const std::map<std::string, std::vector<uint32_t>> kReplacedLabels = {
    {"Product.Label.TargetMin", {IDS_TARGET_MIN, IDS_TARGET_RATE}},
};

// Every label of `list` fits its box: as many lines as the box holds, each
// no wider than the box; so do the texts the report puts there instead.
void CheckLabelsFit(const ITEM_ARRAY& list, const std::string& where) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const ITEM* item = list.GetAt(i);
    if (!item) continue;
    if (const ITEM_ARRAY* inner = item->GetList()) CheckLabelsFit(*inner, where);
    if (item->GetType() != TYPE_TEXT) continue;
    const auto* text = static_cast<const TEXT*>(item);
    if (!text->GetText() || !*text->GetText() || !text->font) continue;
    std::vector<std::string> shown{text->GetText()};
    if (auto it = kReplacedLabels.find(NameOf(text)); it != kReplacedLabels.end()) {
      shown.clear();
      for (uint32_t id : it->second) shown.push_back(KFX_LoadString(id));
    }
    EXPECT_LT(text->font->height, 0) << where << ": " << NameOf(text) << ": widths are measured for character heights";
    const int lineSpacing = std::max(1, text->font->lineSpacing);
    for (const std::string& label : shown) {
      const std::vector<std::string> lines = Lines(label);
      EXPECT_LE(static_cast<int>(lines.size()) * lineSpacing, text->height)
          << where << ": " << NameOf(text) << " \"" << KFX_Windows1252ToUtf8(label) << "\" has more lines than its box";
      for (const std::string& line : lines) {
        EXPECT_LE(TextWidth(*text->font, line), text->width)
            << where << ": " << NameOf(text) << " \"" << KFX_Windows1252ToUtf8(line) << "\" is cut (box " << text->width
            << " wide)";
      }
    }
  }
}

// The texts of each area lie inside it, side by side without overlapping.
void CheckTextsStayInTheirAreas(const ITEM_ARRAY& list, const AREA* area, const std::string& where) {
  std::vector<const TEXT*> texts;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ITEM* item = list.GetAt(i);
    if (!item) continue;
    if (item->GetType() == TYPE_TEXT) texts.push_back(static_cast<const TEXT*>(item));
    if (item->GetType() == TYPE_AREA || item->GetType() == TYPE_SECTION)
      CheckTextsStayInTheirAreas(static_cast<const AREA*>(item)->items, static_cast<const AREA*>(item), where);
    else if (const ITEM_ARRAY* inner = item->GetList())
      CheckTextsStayInTheirAreas(*inner, nullptr, where);
  }
  for (std::size_t a = 0; a < texts.size(); ++a) {
    const TEXT& t = *texts[a];
    if (area) {
      EXPECT_GE(t.x, 0) << where << ": " << NameOf(&t);
      EXPECT_LE(t.x + t.width, area->width) << where << ": " << NameOf(&t) << " runs out of " << NameOf(area);
    }
    for (std::size_t b = a + 1; b < texts.size(); ++b) {
      const TEXT& u = *texts[b];
      const bool across = t.x < u.x + u.width && u.x < t.x + t.width;
      const bool down = t.y < u.y + u.height && u.y < t.y + t.height;
      EXPECT_FALSE(across && down) << where << ": " << NameOf(&t) << " and " << NameOf(&u) << " overlap";
    }
  }
}

TEST(LanguageLayoutsTest, EachLoadsCleanlyWithTheEnglishItemsInTheirOrder) {
  std::vector<Entry> english;
  {
    LoadedLayout layout(kLayouts[0]);
    ASSERT_TRUE(layout.loaded) << layout.path;
    english = layout.Entries();
  }
  ASSERT_GT(english.size(), 100u);
  for (const Layout& file : kLayouts) {
    LoadedLayout layout(file);
    SCOPED_TRACE(file.file);
    ASSERT_FALSE(layout.strings.Empty()) << file.strings;
    ASSERT_TRUE(layout.loaded) << layout.path;
    EXPECT_TRUE(layout.debugLines.empty()) << layout.debugLines.front();
    EXPECT_TRUE(layout.captured.reports.empty()) << layout.captured.reports.front().name;
    EXPECT_EQ(layout.report.GetPage().pageLength, 11000);
    EXPECT_TRUE(layout.report.GetHeaderSection()->repeatAsPageHeader);

    const std::vector<Entry> entries = layout.Entries();
    const std::size_t common = std::min(entries.size(), english.size());
    for (std::size_t i = 0; i < common; ++i) {
      ASSERT_EQ(entries[i], english[i]) << "item " << i;
      if (entries[i].type == TYPE_TEXT) EXPECT_FALSE(entries[i].font.empty()) << entries[i];
    }
    EXPECT_EQ(entries.size(), english.size());
    // The sections keep their heights: the pagination (two products on a
    // sheet under the header) depends on them.
    EXPECT_EQ(layout.report.GetHeaderSection()->height, 760);
    EXPECT_EQ(layout.report.GetJobSection()->height, 4300);
    EXPECT_EQ(layout.report.GetProductSection(0)->height, 4760);
    EXPECT_EQ(layout.report.GetMixSection(0)->height, 1550);
  }
}

TEST(LanguageLayoutsTest, EveryLabelFitsItsBoxInItsLanguage) {
  ASSERT_TRUE(Regular().Usable() && Bold().Usable())
      << "the Liberation Sans fonts (package fonts-liberation) are needed in " << kFontFolder;
  for (const Layout& file : kLayouts) {
    LoadedLayout layout(file);
    ASSERT_TRUE(layout.loaded) << layout.path;
    CheckLabelsFit(layout.report.GetPage().items, file.file);
    CheckTextsStayInTheirAreas(layout.report.GetPage().items, nullptr, file.file);
  }
}

// The layout files are Windows-1252, as the loader and the surfaces read
// every text: a layout saved as UTF-8 would show "Ã±" for "ñ". The UTF-8 form
// of an accented letter is a byte C2 or C3 before one of 80 to BF, which no
// Spanish or Portuguese word holds in Windows-1252.
TEST(LanguageLayoutsTest, TextsAreWindows1252) {
  for (const Layout& file : kLayouts) {
    const std::string bytes = fdattest::ReadFile(kSource + "/resources/" + file.file);
    ASSERT_FALSE(bytes.empty()) << file.file;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      const auto lead = static_cast<unsigned char>(bytes[i]), next = static_cast<unsigned char>(bytes[i + 1]);
      EXPECT_FALSE((lead == 0xC2 || lead == 0xC3) && next >= 0x80 && next <= 0xBF)
          << file.file << " holds UTF-8 at byte " << i;
    }
  }
}

}  // namespace
