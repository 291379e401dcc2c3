// The built-in English string table: the texts the program shows when no
// language library replaces them. Texts are Windows-1252; non-ASCII bytes are
// written as escapes. Keep the entries sorted by number: Find searches them by
// halving, and the checks below stop the build when the order is broken.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/string_table.h"

namespace {

// One number and its text. Both members can be constant-initialized, so the whole array is
// constexpr and StrictlyAscending can walk it while compiling.
struct StringEntry {
  // The same unsigned type as Find's argument, so the search compares the two without conversion.
  // Numbers may have gaps, as between 2 and 18001, but none may repeat.
  uint32_t id;
  // Points to a string literal, which lives as long as the program. Find hands this pointer out as
  // it is, so a caller may keep it but must not free it or write through it.
  const char* text;
};

// Only the numbers must differ; 61463 and 61464 carry the same text. Conversions such as those in
// "Page: %d of %d" must keep their order and types, because the formatting code passes its
// arguments to match. 61566 uses numbered inserts (%1!u!), which printf does not understand. A \x
// escape swallows every hex digit after it: in "Espa\xF1ol" it ends at the "o", but before a digit
// or a letter from a to f the literal would have to be split in two.
constexpr StringEntry kEnglishStrings[] = {
    {1, "OK"},
    {2, "Cancel"},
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
    {62000, "&File"},
    {62001, "&View"},
    {62002, "&Options"},
    {62003, "&Tools"},
    {62004, "&Window"},
    {62005, "&Help"},
    {62006, "&Export"},
    {62007, "&Coverage Map"},
    {62008, "Recent File"},
    {62020, "&New"},
    {62021, "&Open..."},
    {62022, "&Close"},
    {62023, "&Shape File..."},
    {62024, "&XML File..."},
    {62025, "&PDF File..."},
    {62026, "&Print..."},
    {62027, "Print Pre&view"},
    {62028, "P&rint Setup..."},
    {62029, "E&xit"},
    {62030, "Show &Grid"},
    {62031, "&Hand"},
    {62032, "Show &Report"},
    {62033, "&Single Color"},
    {62034, "&Multicolor"},
    {62035, "&Coverage Map Colors"},
    {62036, "Zoom &In"},
    {62037, "Zoom &Out"},
    {62038, "&Actual Size"},
    {62039, "Fit &Width"},
    {62040, "Fit &Page"},
    {62041, "&Toolbar"},
    {62042, "&Status Bar"},
    {62043, "&Units..."},
    {62044, "&Layout..."},
    {62045, "&Language..."},
    {62046, "&Manual Console Display..."},
    {62047, "&Export Settings..."},
    {62048, "Edit Fdat..."},
    {62049, "Reset History"},
    {62050, "&New Window"},
    {62051, "&Cascade"},
    {62052, "&Tile"},
    {62053, "&Arrange Icons"},
    {62054, "&Help Topics"},
    {62055, "&Context Help"},
    {62056, "&About FdatViewer..."},
    {62100, "Create a new report to preview the layout"},
    {62101, "Open a job log"},
    {62102, "Close the active report"},
    {62103, "Export the job log as shapefiles"},
    {62104, "Export the job log as an XML file"},
    {62105, "Save the report as a PDF file"},
    {62106, "Print the report"},
    {62107, "Show the report as it will print"},
    {62108, "Choose the printer, paper and orientation"},
    {62109, "Quit the viewer"},
    {62110, "Show the layout grid over the sheets"},
    {62111, "Pan the report with the mouse"},
    {62112, "Show the report on the sheets"},
    {62113, "Show the coverage in one colour"},
    {62114, "Show the coverage by rate: low, on target, high"},
    {62115, "Choose the coverage map colours"},
    {62116, "Show the sheets larger"},
    {62117, "Show the sheets smaller"},
    {62118, "Show the sheets at their true size"},
    {62119, "Fit the sheet's width to the window"},
    {62120, "Fit a whole sheet into the window"},
    {62121, "Show or hide the toolbar"},
    {62122, "Show or hide the status bar"},
    {62123, "Choose the units of new reports"},
    {62124, "Choose the layout of new reports"},
    {62125, "Choose the language of the viewer"},
    {62126, "Show coverage applied at a zero rate"},
    {62127, "Choose what the exports write"},
    {62128, "Correct the job data of the job log"},
    {62129, "Forget the earlier entries of the edit wizard"},
    {62130, "Open another window on the active report"},
    {62131, "Arrange the windows so that they overlap"},
    {62132, "Arrange the windows side by side"},
    {62133, "Line up the minimized windows"},
    {62134, "List the help topics"},
    {62135, "Show help for the next thing clicked"},
    {62136, "Show the program's version"},
    {62200, "Export Settings"},
    {62201, "Show Entire Vehicle Path"},
    {62202, "Filter Boom Overlap"},
    {62203, "Settings:"},
    {62204, "Shows the entire vehicle path during the job.  This includes areas where the applied rate was zero."},
    {62205, "Exported shapefiles may appear misshapen in sharp turns. Selecting this option cleans these areas."},
    {62206, "Export Weather Settings"},
    {62207, "Create Fields"},
    {62208, "Apply To"},
    {62209, "Temperature"},
    {62210, "Wind Direction"},
    {62211, "Pressure"},
    {62212, "Humidity"},
    {62213, "Wind Speed"},
    {62214, "Dew Point"},
    {62215, "Max Wind"},
    {62216, "Product 1"},
    {62217, "Product 2"},
    {62218, "Product 3"},
    {62219, "Product 4"},
    {62220, "Product 5"},
    {62221, "GPS Points"},
    {62222, "New Report"},
    {62223, "Number of Products:"},
    {62224, "NOTE:  This does not create or open a FDAT file.  This mode can be used to preview the default Fdat Report Layout Template."},
    {62225, "Browse for Layout"},
    {62226, "Talvo Fdat Layout Templates (*.flyx)"},
    {62227, "All Files (*)"},
    {62228, "Edit mode on: the menus of reports opened from now on show every item"},
    {62229, "Edit mode off"},
    {62230, "Command parameters: \n\t[Fdat Viewer executable path] [Output Type: -d=shape file, -x=xml file] [Fdat data file path]\nExport shape file example:\n\t/opt/Talvo/FdatViewer/FdatViewer  -d  /home/user/fdat/example.fdat\nExport XML file example:\n\t/opt/Talvo/FdatViewer/FdatViewer  -x  /home/user/fdat/example.fdat"},
};

// Compares each entry with its right-hand neighbour. That is enough for the whole range, since
// "less than" carries over from pair to pair. It is constexpr so that the static_assert below can
// call it.
constexpr bool StrictlyAscending(const StringEntry* begin, const StringEntry* end) {
  // The first test covers an empty range, where forming e + 1 would already step past the end. The
  // second stops at the last entry, which has no neighbour to compare with.
  for (const StringEntry* e = begin; e != end && e + 1 != end; ++e) {
    // Negating "less than" rejects equal numbers as well as falling ones: 2 before 18001 passes,
    // while 2 before 2 or 2 before 1 fails. With a repeated number, Find would only ever reach the
    // first of the two entries.
    if (!(e->id < (e + 1)->id)) return false;
  }
  // Empty and one-entry ranges also end here, with no pair compared.
  return true;
}

static_assert(StrictlyAscending(std::begin(kEnglishStrings), std::end(kEnglishStrings)),
              "English strings must be sorted by number without duplicates");

// Holds no data of its own and only reads the constant array, so Find can be called from several
// threads at once. The class is local to this source file; other code reaches it as a
// KFX_StringTable through KFX_BuiltInStrings.
class EnglishStringTable final : public KFX_StringTable {
 public:
  // Returns nullptr for a number the table lacks, so a caller must test the result before using it
  // as text.
  const char* Find(uint32_t id) const override {
    const StringEntry* end = std::end(kEnglishStrings);
    // Yields the first entry whose number is not below the wanted one, which need not be a match:
    // 61454 stops at its own entry, but 61455 stops at 61459. The lambda takes the entry first and
    // the number second, the order lower_bound calls it in.
    const StringEntry* it = std::lower_bound(
        std::begin(kEnglishStrings), end, id,
        [](const StringEntry& entry, uint32_t wanted) { return entry.id < wanted; });
    // The end test must come first. A number above the last entry, such as 70000, gives end, which
    // must not be read. A number in a gap, such as 3, lands on 18001, and the comparison turns it
    // into nullptr.
    return (it != end && it->id == id) ? it->text : nullptr;
  }
};

}  // namespace

// Every call returns a reference to the same object, which the caller does not own.
const KFX_StringTable& KFX_BuiltInStrings() {
  // Being local to the function, the table is constructed on the first call, so initializers of
  // globals in other source files can use it whatever order they run in. The language makes that
  // first construction thread-safe.
  static const EnglishStringTable table;
  return table;
}
