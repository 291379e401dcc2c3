// The built-in English string table: the texts the program shows when no
// language library replaces them. Texts are Windows-1252; non-ASCII bytes are
// written as escapes. Keep the entries sorted by number: Find searches them by
// halving, and the checks below stop the build when the order is broken.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/string_table.h"

namespace {

struct StringEntry {
  uint32_t id;
  const char* text;
};

constexpr StringEntry kEnglishStrings[] = {
    {18001, "XML File"},
    {57344, "FdatViewer"},
    {61447, "Page: %d of %d"},
    {61450, "Error"},
    {61451, "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed."},
    {61452, "shape.shp"},
    {61454, "Fdat Viewer Version:  %u.%u.%u.%u"},
    {61459, "%0.1lf Hectares"},
    {61460, "%0.1lf Acres"},
    {61461, "Product #%u"},
    {61462, "Invalid GPS data found in FDat file.  The Shape File cannot be exported."},
    {61463, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {61464, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {61502, "Application Report"},
    {61532, "Notes"},
    {61537, "Target Min:"},
    {61566, "Version:  %1!u!.%2!u!.%3!u!"},
    {61567, "Units..."},
    {61568, "Layout..."},
    {61569, "Recent File"},
    {61570, "Help Topics"},
    {61571, "Context Help"},
    {61572, "Shape File"},
    {61573, "Hand"},
    {61574, "Single Color"},
    {61575, "Multicolor"},
    {61578, "Coverage Colors"},
    {61579, "New Window"},
    {61580, "Cascade"},
    {61581, "Tile"},
    {61582, "Arrange Icons"},
    {61628, "Export"},
    {61629, "View"},
    {61630, "Tools"},
    {61631, "Target Rate:"},
    {61632, "Coverage Map Colors"},
    {61633, "Always Override"},
    {61634, "NOTE:"},
    {61635,
     "The Always Override feature will not affect multiple documents that "
     "are currently open.  Please close, then reopen those documents to "
     "refresh the Coverage Map colors."},
    {61636, "Low:"},
    {61637, "OK:"},
    {61638, "High:"},
    {61639, "Help"},
    {61640, "Browse"},
    {61642, "Layout Template:"},
    {61643, "Default Layout"},
    {61644, "Unidades"},
    {61645, "English (US)"},
    {61646, "Metric"},
    {61647, "Changing this value will not affect any FDAT files currently open."},
    {61654, "English,Portuguese,Espa\xF1ol"},
    {61655, "Language"},
    {61656, "FDat Viewer - Language Setup"},
    {61657,
     "The language has been changed to %s. This change will take affect "
     "after the Fdat Viewer is restarted."},
    {61658, "Coverage Map"},
    {61662, "File"},
    {61663, "Open"},
    {61664, "Close"},
    {61665, "Print"},
    {61666, "Print Preview"},
    {61667, "Print Setup"},
    {61668, "Exit"},
    {61669, "ToolBar"},
    {61670, "Options"},
    {61671, "About"},
    {61672, "Window"},
    {61673, "&Manual Console Display"},
    {61674, "Chained Products:"},
    {61679, "Export Settings"},
    {61681, "Edit Fdat"},
    {61682, "Done"},
    {61683, "Next"},
    {61686, "Please Wait... Saving to Fdat file"},
    {61688, "Are you sure you would like to cancel?"},
    {61689, "Are you sure you want to reset the history file?"},
    {61697, "Failed to open document."},
};

constexpr bool StrictlyAscending(const StringEntry* begin, const StringEntry* end) {
  for (const StringEntry* e = begin; e != end && e + 1 != end; ++e) {
    if (!(e->id < (e + 1)->id)) return false;
  }
  return true;
}

static_assert(StrictlyAscending(std::begin(kEnglishStrings), std::end(kEnglishStrings)),
              "English strings must be sorted by number without duplicates");

class EnglishStringTable final : public KFX_StringTable {
 public:
  const char* Find(uint32_t id) const override {
    const StringEntry* end = std::end(kEnglishStrings);
    const StringEntry* it = std::lower_bound(
        std::begin(kEnglishStrings), end, id,
        [](const StringEntry& entry, uint32_t wanted) { return entry.id < wanted; });
    return (it != end && it->id == id) ? it->text : nullptr;
  }
};

}  // namespace

const KFX_StringTable& KFX_BuiltInStrings() {
  static const EnglishStringTable table;
  return table;
}
