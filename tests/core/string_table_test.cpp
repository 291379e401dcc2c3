/*
 * Checks the program's texts against a list of expected ones and checks how a lookup chooses its
 * table. A lookup by number goes either straight to a table through Find, which gives a null
 * pointer for a number without text, or through KFX_LoadString, which asks the active table and
 * gives an empty string instead. kNamedStrings feeds the first two tests: one compares each row's
 * text, the other compares the set of numbers in both directions. The active table is state shared
 * by the whole process, and the tests that call KFX_LoadString for built-in texts count on the
 * built-in table being active. The last test puts in a table of its own and therefore has to take
 * it out again before it ends.
 */
#include "core/string_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/string_ids.h"

namespace {

// One row of the expected list: a string number and the text the built-in table must give for it.
// The number is written by its IDS_ name, so a renamed or removed constant stops the build here
// instead of failing at run time.
struct StringCase {
  // Has to be unique among the rows and lie within 0 to 0xFFFF, the range the reachability test
  // walks. Two names that share one number would appear as two rows with the same id, and that
  // test reports them.
  uint32_t id;
  // The raw text before any formatting, so a doubled percent sign stays doubled here: "Zoom %d%%"
  // is compared as those nine characters. A hex escape in a literal takes in all hex digits that
  // follow it, so "\xB1" "5 %%" is split in two; joined, the 5 would become part of the escape.
  // "Espa\xF1ol" needs no split because o is not a hex digit.
  const char* text;
};

// Every string of the built-in table by its name (core/string_ids.h), with
// the text the program depends on verbatim: format strings, texts with
// doubled blanks, backslashes, ampersands and a non-ASCII byte.
const StringCase kNamedStrings[] = {
    {IDS_XML_FILE, "XML File"},
    {IDS_APP_TITLE, "FdatViewer"},
    {IDS_PAGE_OF_PAGES, "Page: %d of %d"},
    {IDS_ERROR, "Error"},
    {IDS_NO_GPS_FOR_COVERAGE_MAP, "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed."},
    {IDS_DEFAULT_SHAPE_FILE_NAME, "shape.shp"},
    {IDS_VIEWER_VERSION, "Fdat Viewer Version:  %u.%u.%u.%u"},
    {IDS_AREA_HECTARES, "%0.1lf Hectares"},
    {IDS_AREA_ACRES, "%0.1lf Acres"},
    {IDS_PRODUCT_NUMBER, "Product #%u"},
    {IDS_NO_GPS_FOR_SHAPE_FILE, "Invalid GPS data found in FDat file.  The Shape File cannot be exported."},
    {IDS_DEFAULT_LAYOUT_PATH, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {IDS_DEFAULT_LAYOUT_SEARCH_PATH, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {IDS_APPLICATION_REPORT, "Application Report"},
    {IDS_NOTES, "Notes"},
    {IDS_TARGET_MIN, "Target Min:"},
    {IDS_ABOUT_VERSION, "Version:  %1!u!.%2!u!.%3!u!"},
    {IDS_MENU_UNITS, "Units..."},
    {IDS_MENU_LAYOUT, "Layout..."},
    {IDS_MENU_RECENT_FILE, "Recent File"},
    {IDS_MENU_HELP_TOPICS, "Help Topics"},
    {IDS_MENU_CONTEXT_HELP, "Context Help"},
    {IDS_SHAPE_FILE, "Shape File"},
    {IDS_MENU_HAND, "Hand"},
    {IDS_MENU_SINGLE_COLOR, "Single Color"},
    {IDS_MENU_MULTICOLOR, "Multicolor"},
    {IDS_MENU_COVERAGE_COLORS, "Coverage Colors"},
    {IDS_MENU_NEW_WINDOW, "New Window"},
    {IDS_MENU_CASCADE, "Cascade"},
    {IDS_MENU_TILE, "Tile"},
    {IDS_MENU_ARRANGE_ICONS, "Arrange Icons"},
    {IDS_MENU_EXPORT, "Export"},
    {IDS_MENU_VIEW, "View"},
    {IDS_MENU_TOOLS, "Tools"},
    {IDS_TARGET_RATE, "Target Rate:"},
    {IDS_COVERAGE_MAP_COLORS, "Coverage Map Colors"},
    {IDS_ALWAYS_OVERRIDE, "Always Override"},
    {IDS_NOTE, "NOTE:"},
    {IDS_ALWAYS_OVERRIDE_NOTE,
     "The Always Override feature will not affect multiple documents that "
     "are currently open.  Please close, then reopen those documents to "
     "refresh the Coverage Map colors."},
    {IDS_RATE_LOW, "Low:"},
    {IDS_RATE_OK, "OK:"},
    {IDS_RATE_HIGH, "High:"},
    {IDS_HELP, "Help"},
    {IDS_BROWSE, "Browse"},
    {IDS_LAYOUT_TEMPLATE, "Layout Template:"},
    {IDS_DEFAULT_LAYOUT, "Default Layout"},
    {IDS_UNITS, "Unidades"},
    {IDS_UNITS_ENGLISH, "English (US)"},
    {IDS_UNITS_METRIC, "Metric"},
    {IDS_UNITS_CHANGE_NOTE, "Changing this value will not affect any FDAT files currently open."},
    {IDS_LANGUAGE_NAMES, "English,Portuguese,Espa\xF1ol"},
    {IDS_LANGUAGE, "Language"},
    {IDS_LANGUAGE_SETUP, "FDat Viewer - Language Setup"},
    {IDS_LANGUAGE_CHANGED,
     "The language has been changed to %s. This change will take affect "
     "after the Fdat Viewer is restarted."},
    {IDS_MENU_COVERAGE_MAP, "Coverage Map"},
    {IDS_MENU_FILE, "File"},
    {IDS_MENU_OPEN, "Open"},
    {IDS_MENU_CLOSE, "Close"},
    {IDS_MENU_PRINT, "Print"},
    {IDS_MENU_PRINT_PREVIEW, "Print Preview"},
    {IDS_MENU_PRINT_SETUP, "Print Setup"},
    {IDS_MENU_EXIT, "Exit"},
    {IDS_MENU_TOOLBAR, "ToolBar"},
    {IDS_MENU_OPTIONS, "Options"},
    {IDS_MENU_ABOUT, "About"},
    {IDS_MENU_WINDOW, "Window"},
    {IDS_MENU_MANUAL_CONSOLE_DISPLAY, "&Manual Console Display"},
    {IDS_CHAINED_PRODUCTS, "Chained Products:"},
    {IDS_MENU_EXPORT_SETTINGS, "Export Settings"},
    {IDS_MENU_EDIT_FDAT, "Edit Fdat"},
    {IDS_WIZARD_DONE, "Done"},
    {IDS_WIZARD_NEXT, "Next"},
    {IDS_SAVING_TO_FDAT_FILE, "Please Wait... Saving to Fdat file"},
    {IDS_CONFIRM_CANCEL, "Are you sure you would like to cancel?"},
    {IDS_CONFIRM_RESET_HISTORY, "Are you sure you want to reset the history file?"},
    {IDS_FAILED_TO_OPEN_DOCUMENT, "Failed to open document."},
    {IDS_TITLE_FILE, "&File"},
    {IDS_TITLE_VIEW, "&View"},
    {IDS_TITLE_OPTIONS, "&Options"},
    {IDS_TITLE_TOOLS, "&Tools"},
    {IDS_TITLE_WINDOW, "&Window"},
    {IDS_TITLE_HELP, "&Help"},
    {IDS_TITLE_EXPORT, "&Export"},
    {IDS_TITLE_COVERAGE_MAP, "&Coverage Map"},
    {IDS_TITLE_RECENT_FILE, "Recent File"},
    {IDS_ITEM_NEW, "&New"},
    {IDS_ITEM_OPEN, "&Open..."},
    {IDS_ITEM_CLOSE, "&Close"},
    {IDS_ITEM_SHAPE_FILE, "&Shape File..."},
    {IDS_ITEM_XML_FILE, "&XML File..."},
    {IDS_ITEM_PDF_FILE, "&PDF File..."},
    {IDS_ITEM_PRINT, "&Print..."},
    {IDS_ITEM_PRINT_PREVIEW, "Print Pre&view"},
    {IDS_ITEM_PRINT_SETUP, "P&rint Setup..."},
    {IDS_ITEM_EXIT, "E&xit"},
    {IDS_ITEM_SHOW_GRID, "Show &Grid"},
    {IDS_ITEM_HAND, "&Hand"},
    {IDS_ITEM_SHOW_REPORT, "Show &Report"},
    {IDS_ITEM_SINGLE_COLOR, "&Single Color"},
    {IDS_ITEM_MULTICOLOR, "&Multicolor"},
    {IDS_ITEM_COVERAGE_COLORS, "&Coverage Map Colors"},
    {IDS_ITEM_ZOOM_IN, "Zoom &In"},
    {IDS_ITEM_ZOOM_OUT, "Zoom &Out"},
    {IDS_ITEM_ZOOM_ACTUAL, "&Actual Size"},
    {IDS_ITEM_FIT_WIDTH, "Fit &Width"},
    {IDS_ITEM_FIT_PAGE, "Fit &Page"},
    {IDS_ITEM_TOOLBAR, "&Toolbar"},
    {IDS_ITEM_STATUS_BAR, "&Status Bar"},
    {IDS_ITEM_UNITS, "&Units..."},
    {IDS_ITEM_LAYOUT, "&Layout..."},
    {IDS_ITEM_LANGUAGE, "&Language..."},
    {IDS_ITEM_MANUAL_CONSOLE_DISPLAY, "&Manual Console Display..."},
    {IDS_ITEM_EXPORT_SETTINGS, "&Export Settings..."},
    {IDS_ITEM_EDIT_FDAT, "Edit Fdat..."},
    {IDS_ITEM_RESET_HISTORY, "Reset History"},
    {IDS_ITEM_NEW_WINDOW, "&New Window"},
    {IDS_ITEM_CASCADE, "&Cascade"},
    {IDS_ITEM_TILE, "&Tile"},
    {IDS_ITEM_ARRANGE_ICONS, "&Arrange Icons"},
    {IDS_ITEM_HELP_TOPICS, "&Help Topics"},
    {IDS_ITEM_CONTEXT_HELP, "&Context Help"},
    {IDS_ITEM_ABOUT, "&About FdatViewer..."},
    {IDS_TIP_NEW, "Create a new report to preview the layout"},
    {IDS_TIP_OPEN, "Open a job log"},
    {IDS_TIP_CLOSE, "Close the active report"},
    {IDS_TIP_SHAPE_FILE, "Export the job log as shapefiles"},
    {IDS_TIP_XML_FILE, "Export the job log as an XML file"},
    {IDS_TIP_PDF_FILE, "Save the report as a PDF file"},
    {IDS_TIP_PRINT, "Print the report"},
    {IDS_TIP_PRINT_PREVIEW, "Show the report as it will print"},
    {IDS_TIP_PRINT_SETUP, "Choose the printer, paper and orientation"},
    {IDS_TIP_EXIT, "Quit the viewer"},
    {IDS_TIP_SHOW_GRID, "Show the layout grid over the sheets"},
    {IDS_TIP_HAND, "Pan the report with the mouse"},
    {IDS_TIP_SHOW_REPORT, "Show the report on the sheets"},
    {IDS_TIP_SINGLE_COLOR, "Show the coverage in one colour"},
    {IDS_TIP_MULTICOLOR, "Show the coverage by rate: low, on target, high"},
    {IDS_TIP_COVERAGE_COLORS, "Choose the coverage map colours"},
    {IDS_TIP_ZOOM_IN, "Show the sheets larger"},
    {IDS_TIP_ZOOM_OUT, "Show the sheets smaller"},
    {IDS_TIP_ZOOM_ACTUAL, "Show the sheets at their true size"},
    {IDS_TIP_FIT_WIDTH, "Fit the sheet's width to the window"},
    {IDS_TIP_FIT_PAGE, "Fit a whole sheet into the window"},
    {IDS_TIP_TOOLBAR, "Show or hide the toolbar"},
    {IDS_TIP_STATUS_BAR, "Show or hide the status bar"},
    {IDS_TIP_UNITS, "Choose the units of new reports"},
    {IDS_TIP_LAYOUT, "Choose the layout of new reports"},
    {IDS_TIP_LANGUAGE, "Choose the language of the viewer"},
    {IDS_TIP_MANUAL_CONSOLE_DISPLAY, "Show coverage applied at a zero rate"},
    {IDS_TIP_EXPORT_SETTINGS, "Choose what the exports write"},
    {IDS_TIP_EDIT_FDAT, "Correct the job data of the job log"},
    {IDS_TIP_RESET_HISTORY, "Forget the earlier entries of the edit wizard"},
    {IDS_TIP_NEW_WINDOW, "Open another window on the active report"},
    {IDS_TIP_CASCADE, "Arrange the windows so that they overlap"},
    {IDS_TIP_TILE, "Arrange the windows side by side"},
    {IDS_TIP_ARRANGE_ICONS, "Line up the minimized windows"},
    {IDS_TIP_HELP_TOPICS, "List the help topics"},
    {IDS_TIP_CONTEXT_HELP, "Show help for the next thing clicked"},
    {IDS_TIP_ABOUT, "Show the program's version"},
    {IDS_OK, "OK"},
    {IDS_CANCEL, "Cancel"},
    {IDS_EXPORT_SETTINGS, "Export Settings"},
    {IDS_SHOW_VEHICLE_PATH, "Show Entire Vehicle Path"},
    {IDS_FILTER_BOOM_OVERLAP, "Filter Boom Overlap"},
    {IDS_SETTINGS, "Settings:"},
    {IDS_SHOW_VEHICLE_PATH_NOTE, "Shows the entire vehicle path during the job.  This includes areas where the applied rate was zero."},
    {IDS_FILTER_BOOM_OVERLAP_NOTE, "Exported shapefiles may appear misshapen in sharp turns. Selecting this option cleans these areas."},
    {IDS_EXPORT_WEATHER_SETTINGS, "Export Weather Settings"},
    {IDS_CREATE_FIELDS, "Create Fields"},
    {IDS_APPLY_TO, "Apply To"},
    {IDS_WEATHER_TEMPERATURE, "Temperature"},
    {IDS_WEATHER_WIND_DIRECTION, "Wind Direction"},
    {IDS_WEATHER_PRESSURE, "Pressure"},
    {IDS_WEATHER_HUMIDITY, "Humidity"},
    {IDS_WEATHER_WIND_SPEED, "Wind Speed"},
    {IDS_WEATHER_DEW_POINT, "Dew Point"},
    {IDS_WEATHER_MAX_WIND, "Max Wind"},
    {IDS_APPLY_PRODUCT_1, "Product 1"},
    {IDS_APPLY_PRODUCT_2, "Product 2"},
    {IDS_APPLY_PRODUCT_3, "Product 3"},
    {IDS_APPLY_PRODUCT_4, "Product 4"},
    {IDS_APPLY_PRODUCT_5, "Product 5"},
    {IDS_APPLY_GPS_POINTS, "GPS Points"},
    {IDS_NEW_REPORT, "New Report"},
    {IDS_NUMBER_OF_PRODUCTS, "Number of Products:"},
    {IDS_NEW_REPORT_NOTE, "NOTE:  This does not create or open a FDAT file.  This mode can be used to preview the default Fdat Report Layout Template."},
    {IDS_BROWSE_FOR_LAYOUT, "Browse for Layout"},
    {IDS_LAYOUT_FILTER, "Talvo Fdat Layout Templates (*.flyx)"},
    {IDS_ALL_FILES_FILTER, "All Files (*)"},
    {IDS_EDIT_MODE_ON, "Edit mode on: the menus of reports opened from now on show every item"},
    {IDS_EDIT_MODE_OFF, "Edit mode off"},
    {IDS_COMMAND_USAGE, "Command parameters: \n\t[Fdat Viewer executable path] [Output Type: -d=shape file, -x=xml file] [Fdat data file path]\nExport shape file example:\n\t/opt/Talvo/FdatViewer/FdatViewer  -d  /home/user/fdat/example.fdat\nExport XML file example:\n\t/opt/Talvo/FdatViewer/FdatViewer  -x  /home/user/fdat/example.fdat\nMany job logs and folders (searched for *.fdat), N at once:\n\t/opt/Talvo/FdatViewer/FdatViewer  [-x] [-d] [--summary [--format table|json|csv]] [--pdf-dir DIR] [--gis gpkg,geojson,kmz] [--season-csv FILE] [-j N]  JOB.fdat|FOLDER ...\nThe application figures of a job:\n\t/opt/Talvo/FdatViewer/FdatViewer  --summary --format json  /home/user/fdat/example.fdat"},
    {IDS_EDIT_FDAT_CAPTION, "Edit Fdat"},
    {IDS_EDIT_PRODUCTS_CAPTION, "Edit Products"},
    {IDS_EDIT_INGREDIENTS_CAPTION, "Edit Ingredients"},
    {IDS_EDIT_CUSTOMER, "Customer"},
    {IDS_EDIT_OPERATOR, "Operator"},
    {IDS_EDIT_FIELD, "Field"},
    {IDS_EDIT_MISC, "Misc"},
    {IDS_EDIT_WEATHER, "Weather"},
    {IDS_EDIT_NAME, "Name:"},
    {IDS_EDIT_ADDRESS, "Address:"},
    {IDS_EDIT_CUSTOMER_NUMBER, "Customer #:"},
    {IDS_EDIT_LICENSE, "License:"},
    {IDS_EDIT_SECTION, "Section:"},
    {IDS_EDIT_COUNTY, "County:"},
    {IDS_EDIT_TOWNSHIP, "Township:"},
    {IDS_EDIT_CROP, "Crop:"},
    {IDS_EDIT_AREA, "Area:"},
    {IDS_EDIT_APPLICATION_TYPE, "Application Type:"},
    {IDS_EDIT_SOIL_CONDITION, "Soil Condition:"},
    {IDS_EDIT_MOISTURE, "Moisture:"},
    {IDS_EDIT_TIP_SIZE, "Tip Size:"},
    {IDS_EDIT_NOTES, "Notes:"},
    {IDS_EDIT_OBSERVATION_TIME, "Observation Time:"},
    {IDS_EDIT_TEMPERATURE, "Temperature:"},
    {IDS_EDIT_WIND_SPEED, "Wind Speed:"},
    {IDS_EDIT_HUMIDITY, "Humidity:"},
    {IDS_EDIT_DIRECTION, "Direction:"},
    {IDS_EDIT_BACK, "Back"},
    {IDS_EDIT_PRODUCT_1, "Product 1"},
    {IDS_EDIT_PRODUCT_2, "Product 2"},
    {IDS_EDIT_PRODUCT_3, "Product 3"},
    {IDS_EDIT_PRODUCT_4, "Product 4"},
    {IDS_EDIT_PRODUCT_5, "Product 5"},
    {IDS_EDIT_MANUFACTURER, "Manufacturer:"},
    {IDS_EDIT_EPA_NUMBER, "EPA #:"},
    {IDS_EDIT_TARGET_PESTS, "Target Pests:"},
    {IDS_EDIT_NH3_TANK, "NH3 Tank #:"},
    {IDS_EDIT_PRODUCT_MIX, "Product Mix"},
    {IDS_EDIT_CAUTION, "Caution: Changes will not appear on the Mardu System. In addition all changes will be lost if the job file is appended too."},
    {IDS_EDIT_PRODUCT, "Product:"},
    {IDS_EDIT_INGREDIENT_1, "Ingredient One"},
    {IDS_EDIT_INGREDIENT_2, "Ingredient Two"},
    {IDS_EDIT_INGREDIENT_3, "Ingredient Three"},
    {IDS_EDIT_INGREDIENT_4, "Ingredient Four"},
    {IDS_EDIT_INGREDIENT_5, "Ingredient Five"},
    {IDS_EDIT_RATIO, "Ratio:"},
    {IDS_YES, "Yes"},
    {IDS_STATUS_READY, "Ready"},
    {IDS_STATUS_SHEETS, "%s: %d sheets"},
    {IDS_STATUS_ZOOM, "Zoom %d%%"},
    {IDS_FILTER_FDAT, "Fdat Files (*.fdat)"},
    {IDS_REPLACE_FILES, "Replace Files"},
    {IDS_REPLACE_QUESTION, "These files already exist:\n%s\n\nDo you want to replace them?"},
    {IDS_SHAPE_WRITTEN, "Shapefiles written beside %s"},
    {IDS_SHAPE_NOT_WRITTEN, "The shapefiles were not written"},
    {IDS_FILE_WRITTEN, "%s written"},
    {IDS_XML_NOT_WRITTEN, "The XML file was not written"},
    {IDS_PDF_NOT_WRITTEN, "The PDF file was not written"},
    {IDS_EXPORT_SHAPE_CAPTION, "Export Shape File"},
    {IDS_FILTER_SHAPE, "Shape File (*.shp)"},
    {IDS_EXPORT_XML_CAPTION, "Export XML File"},
    {IDS_FILTER_XML, "XML File (*.xml)"},
    {IDS_EXPORT_PDF_CAPTION, "Export PDF File"},
    {IDS_FILTER_PDF, "PDF File (*.pdf)"},
    {IDS_PRINT_PREVIEW_CAPTION, "Print Preview - %s"},
    {IDS_ABOUT_CAPTION, "About %s"},
    {IDS_ABOUT_PURPOSE, "Application reports of job logs"},
    {IDS_VIEW_WHATS_THIS, "The application report of the job log, one Letter sheet under the other."},
    {IDS_LAYOUT_UNREADABLE_START, "The layout template %s could not be read. Reports show empty pages until a layout is chosen."},
    {IDS_LAYOUT_UNREADABLE_KEPT, "The layout template %s could not be read. The layout stays as it was."},
    {IDS_PRINTER_UNKNOWN, "The printer \"%s\" is not known here. %s was not printed."},
    {IDS_NO_DEFAULT_PRINTER, "No default printer is set up. %s was not printed."},
    {IDS_LAYOUT_CAPTION, "Layout"},
    {IDS_NOT_A_JOB_LOG, "%s is not a job log, or it is damaged from its start: the report shows what could be read."},
    {IDS_HISTORY_DAMAGED, "The history file could not be read. It was kept as %s and a new history was started."},
    {IDS_HISTORY_NOT_SAVED, "The history of earlier entries could not be saved: %s"},
    {IDS_SETTINGS_DAMAGED, "The settings file could not be read. It was kept as %s and the settings start again from their defaults."},
    {IDS_SHAPE_FILES_NOT_WRITTEN, "The shape files could not be written.\n%s: %s"},
    {IDS_SHAPE_LAYER_NOT_CREATED, "Could not create %s Shape file.\n%s: %s"},
    {IDS_FILE_CREATION_ERROR, "FILE CREATION ERROR"},
    {IDS_XML_NOT_CREATED, "The XML file \"%s\" could not be created: %s."},
    {IDS_XML_FILE_NOT_WRITTEN, "The XML file \"%s\" could not be written: %s."},
    {IDS_SHAPE_PATH_UNUSABLE, "The shape files cannot be written as \"%s\": the name is empty or too long."},
    {IDS_STATUS_ONE_SHEET, "%s: 1 sheet"},
    {IDS_ITEM_NEXT_WINDOW, "Ne&xt Window"},
    {IDS_ITEM_CLOSE_WINDOW, "C&lose Window"},
    {IDS_MENU_NEXT_WINDOW, "Next Window"},
    {IDS_MENU_CLOSE_WINDOW, "Close Window"},
    {IDS_TIP_NEXT_WINDOW, "Go to the next window"},
    {IDS_TIP_CLOSE_WINDOW, "Close the active window"},
    {IDS_EDIT_UNSTORABLE, "The job log cannot store these characters: %s"},
    {IDS_EDIT_UNSTORABLE_REFUSED, "Some fields hold characters that the job log cannot store: %s\nChange or remove them in the marked fields to go on."},
    {IDS_EDIT_SAVE_FAILED, "The corrections could not be saved to the job log %s: %s.\nThe wizard keeps them: press Done to try again, or Cancel to drop them."},
    {IDS_EDIT_NOT_WRITABLE, "the file may not be written"},
    {IDS_EDIT_NOT_FOUND, "the file does not exist"},
    {IDS_EDIT_BACK_KEY, "&Back"},
    {IDS_EDIT_NEXT_KEY, "&Next"},
    {IDS_EDIT_DONE_KEY, "&Done"},
    {IDS_EDIT_CANCEL_KEY, "&Cancel"},
    {IDS_JOB_LOG_NOT_FOUND, "The job log %s cannot be found."},
    {IDS_JOB_LOG_NOT_WRITABLE, "The job log %s cannot be opened for writing: %s"},
    {IDS_JOB_DATA_NOT_SAVED, "The job data could not be saved to %s: %s"},
    {IDS_JOB_DATA_NOT_RESTORED, "The job data could not be saved to %s: %s (and the job log could not be restored to its previous length)"},
    {IDS_NO_GPS_FOR_XML_FILE, "Invalid GPS data found in FDat file.  The XML file cannot be exported."},
    {IDS_NO, "No"},
    {IDS_SHELL_MESSAGE_CAPTION, "Fdat Viewer Message:"},
    {IDS_SHELL_OPENING, "Opening FDAT file..."},
    {IDS_SHELL_PRINTING, "Printing FDAT file..."},
    {IDS_SHELL_EXPORTING_SHAPE, "Exporting to Shape File..."},
    {IDS_OPTION_NOT_UNDERSTOOD, "The option %s is not understood."},
    {IDS_OPTION_VALUE_NOT_UNDERSTOOD, "The option %s does not take the value \"%s\"."},
    {IDS_NO_JOB_LOG_GIVEN, "Name the job logs or folders to work on and what to do with them (-x, -d, --summary, --pdf-dir, --gis, --season-csv)."},
    {IDS_SUMMARY_NOT_A_JOB_LOG, "The file is not a job log."},
    {IDS_NO_JOB_LOGS_FOUND, "No job logs (*.fdat) were found in %s."},
    {IDS_JOB_DONE_LINE, "[%s/%s] done: %s (%s s)"},
    {IDS_JOB_FAILED_LINE, "[%s/%s] failed: %s: %s"},
    {IDS_JOBS_SUMMARY, "%s job logs: %s done, %s failed."},
    {IDS_JOBS_CANCELLED, "Stopped: %s of %s job logs were done, %s were not finished; every file written is whole, none is partial."},
    {IDS_JOBS_PROGRESS, "%s/%s  %s elapsed, about %s left  %s"},
    {IDS_SEASON_CSV_NOT_WRITTEN, "The season table %s cannot be written: %s"},
    {IDS_JOB_PROCESS_ENDED, "The job's process ended with signal %s."},
    {IDS_JOB_PDF_NOT_WRITTEN, "The PDF %s was not written."},
    {IDS_SUMMARY_JOB_LABELS, "Job log|Start|End|Field|Crop|Customer|Operator|Licence|Net area|Working time|Moving, sections off|Standing, sections off|Paused|Average working speed|Worked area per hour"},
    {IDS_SUMMARY_PRODUCT_LABELS, "Product %d|Name|Logged area|Logged volume|Swath area|Net area|Overlap|Holes|Hole area|Largest hole|Low|On target|High|Within \xB1" "5 %%|Within \xB1" "10 %%|Mean actual rate|Mean target rate|Quantity from rates|Difference from logged"},
    {IDS_SUMMARY_NO_GPS, "N/A (no GPS positions)"},
    {IDS_PER_HOUR, "%s/h"},
    {IDS_JOB_PDF_SAME_NAME, "Another job log of this run has the same name in its folder, and its PDF would replace this one's: %s"},
    {IDS_GIS_LAYER_NOT_CREATED, "The layer %s could not be created: %s"},
    {IDS_GIS_NOT_WRITTEN, "%s could not be written: %s"},
    {IDS_GIS_MODULE_MISSING, "The GeoPackage, GeoJSON and KMZ exports are not available: %s"},
    {IDS_GIS_NO_TEMPORARY, "No temporary folder can be made in %s: %s"},
    {IDS_GIS_USAGE, "Export GeoPackage example:\n\t/opt/Talvo/FdatViewer/FdatViewer  --gpkg  /home/user/fdat/example.gpkg  /home/user/fdat/example.fdat\nExport GeoJSON files (one per layer) example:\n\t/opt/Talvo/FdatViewer/FdatViewer  --geojson  /home/user/fdat/example-geojson  /home/user/fdat/example.fdat\nExport KMZ example:\n\t/opt/Talvo/FdatViewer/FdatViewer  --kmz  /home/user/fdat/example.kmz  /home/user/fdat/example.fdat"},
    {IDS_EXPORT_GEOPACKAGE, "&GeoPackage..."},
    {IDS_EXPORT_GEOJSON, "Geo&JSON Files..."},
    {IDS_EXPORT_KMZ, "&KMZ File..."},
    {IDS_TIP_EXPORT_GEOPACKAGE, "Export every layer into one GeoPackage"},
    {IDS_TIP_EXPORT_GEOJSON, "Export one GeoJSON file per layer into a folder"},
    {IDS_TIP_EXPORT_KMZ, "Export the coverage with its rate colours as KMZ"},
    {IDS_EXPORT_GEOPACKAGE_CAPTION, "Export GeoPackage"},
    {IDS_EXPORT_GEOJSON_CAPTION, "Export GeoJSON Files to a Folder"},
    {IDS_EXPORT_KMZ_CAPTION, "Export KMZ File"},
    {IDS_FILTER_GEOPACKAGE, "GeoPackage (*.gpkg)"},
    {IDS_FILTER_KMZ, "KMZ File (*.kmz)"},
    {IDS_GIS_NOT_WRITTEN_STATUS, "The export was not written"},
    {IDS_KMZ_RATE_LOW, "Low rate"},
    {IDS_KMZ_RATE_ON_TARGET, "On target"},
    {IDS_KMZ_RATE_HIGH, "High rate"},
    {IDS_KMZ_LEGEND, "Rate: high (top), on target, low (bottom)"},
    {IDS_KMZ_GPS_PATH, "GPS path"},
    {IDS_QUALITY_HOLES_ACRES, "%d (%0.2lf Acres)"},
    {IDS_QUALITY_HOLES_HECTARES, "%d (%0.2lf Hectares)"},
    {IDS_QUALITY_PRODUCT_USED, "%0.1lf implied / %0.1lf logged"},
    {IDS_JOB_SUMMARY, "Job Summary"},
    {IDS_SHOW_HOLES, "Show Holes"},
    {IDS_SUMMARY_PRODUCT, "Product"},
    {IDS_SUMMARY_SWATH_AREA, "Swath Area"},
    {IDS_SUMMARY_NET_AREA, "Net Area"},
    {IDS_SUMMARY_OVERLAP, "Overlap"},
    {IDS_SUMMARY_HOLES, "Holes"},
    {IDS_SUMMARY_ON_TARGET, "On Target"},
    {IDS_SUMMARY_LOW_HIGH, "Low / High"},
    {IDS_SUMMARY_WITHIN_5, "Within \xB1" "5 %"},
    {IDS_SUMMARY_WITHIN_10, "Within \xB1" "10 %"},
    {IDS_SUMMARY_PRODUCT_USED, "Product Used"},
    {IDS_SUMMARY_WORKING_TIME, "Working time:"},
    {IDS_SUMMARY_MOVING_OFF, "Moving, sections off:"},
    {IDS_SUMMARY_PAUSED, "Paused:"},
    {IDS_SUMMARY_SPEED, "Average working speed:"},
    {IDS_SUMMARY_AREA_PER_HOUR, "Worked area per hour:"},
    {IDS_SUMMARY_DURATION, "%d h %02d min %02d s"},
    {IDS_SUMMARY_ACRES_PER_HOUR, "%0.1lf Acres/h"},
    {IDS_SUMMARY_HECTARES_PER_HOUR, "%0.1lf Hectares/h"},
    {IDS_SUMMARY_NO_FIGURES, "The job has no application figures: %s"},
    {IDS_EXPORT_HOLES_LAYER, "Export holes layer"},
    {IDS_SUMMARY_PERCENT, "%0.1lf %%"},
    {IDS_TIP_JOB_SUMMARY, "Show the application figures of the job"},
    {IDS_TIP_SHOW_HOLES, "Ring the holes in the coverage on the maps"},
    {IDS_SEASON_CSV_CLASHES, "The season table %s would replace %s, a job log of this run or a file the run writes; nothing was done."},
    {IDS_JOBS_SUMMARY_ONE, "1 job log: %s done, %s failed."},
    {IDS_FOLDER_NOT_MADE, "The folder %s cannot be made: %s"},
    {IDS_PATH_NOT_READ, "%s cannot be read: %s"},
    {IDS_NO_GPS_FOR_GIS_FILES, "Invalid GPS data found in FDat file.  The GIS files cannot be exported."},
    {IDS_GIS_FOREIGN_LINK, "%s is a symbolic link that belongs to another user; nothing was written there."},
};

// Goes from the expected list to the table: each row is looked up both directly and through
// KFX_LoadString. A changed blank, escape or capital letter in the table fails here, so an
// intended change of wording has to be made in kNamedStrings as well.
TEST(StringTableTest, EveryNameFindsItsTextExactly) {
  // Held by reference because KFX_StringTable is an interface whose Find is virtual; the lookups
  // have to reach the real table object behind it.
  const KFX_StringTable& table = KFX_BuiltInStrings();
  // The rows are visited in the order of the list, which need not follow the numbers. Each row is
  // looked up on its own, so the order of kNamedStrings has no effect on the result.
  for (const StringCase& c : kNamedStrings) {
    // Adds the number to the message of a failure within this pass of the loop. Without it a
    // failed comparison would show two texts but not which string they belong to, and several rows
    // share one text, such as "Export Settings".
    SCOPED_TRACE(c.id);
    // The pointer is kept so that it can be tested for null before a string is built from it.
    const char* text = table.Find(c.id);
    // ASSERT and not EXPECT, because building a std::string from a null pointer on the next line
    // is undefined behaviour. It leaves the whole test, not just this row, so only the first
    // missing string is reported here; the reachability test below goes on and lists each of them.
    ASSERT_NE(text, nullptr);
    // The std::string makes this a comparison of contents. With two plain const char* values
    // EXPECT_EQ would compare addresses, and equal texts stored in different places would count as
    // different.
    EXPECT_EQ(std::string(text), c.text);
    // The same text has to come through the active table, which is the built-in one here. If
    // another test left its own table active, this line would fail although the direct lookup
    // above succeeds.
    EXPECT_EQ(KFX_LoadString(c.id), c.text);
  }
}

// Compares the numbers that have a text with the numbers that have a name, in both directions. A
// string added to the table without a row in kNamedStrings fails in the second loop of checks, and
// a row without a stored string fails in the first, so both have to be changed together.
TEST(StringTableTest, EveryStoredStringIsReachableNamedAndNonEmpty) {
  // Walk the whole range of string numbers: a table out of order would hide
  // entries from the search, an entry with an empty text would look like a
  // missing string to the menus and dialogs, and every entry has a name.
  const KFX_StringTable& table = KFX_BuiltInStrings();
  // Number to text for whatever the walk finds. The text is copied, and the map keeps the numbers
  // sorted, so failures are listed in ascending order.
  std::map<uint32_t, std::string> found;
  // Both ends are included, which makes 65536 lookups. The counter is wider than 16 bits on
  // purpose: a uint16_t would wrap from 65535 to 0, the condition would stay true and the loop
  // would not end.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    // Only a null pointer means that a number has no string. An entry with an empty text still
    // gives a pointer, so it is collected here and caught by the check for empty texts below. An
    // entry that the search cannot reach is not collected, and its row in kNamedStrings is what
    // reveals it.
    if (const char* text = table.Find(id)) found.emplace(id, text);
  }
  // Number to the count of rows that use it. Counting, where a plain set would do for membership,
  // is what makes a number with two names visible.
  std::map<uint32_t, int> names;
  // A number seen for the first time starts at 0 and becomes 1. Were two constants defined with
  // the same value, their two rows would raise the same entry to 2.
  for (const StringCase& c : kNamedStrings) ++names[c.id];
  // First direction: each named number must have been found by the walk, and must have been named
  // once.
  for (const auto& [id, count] : names) {
    // A map holds a key at most once, so count gives 1 for found and 0 for not found. A named
    // number above 0xFFFF would give 0 too, since the walk does not get that far.
    EXPECT_EQ(found.count(id), 1u) << id;
    // EXPECT lets the loop go on, so one run shows all the shared numbers. The count in the
    // failure message tells how many rows use the number.
    EXPECT_EQ(count, 1) << id << " has more than one name";
  }
  // Second direction: each string the walk found must have a text and a name.
  for (const auto& [id, text] : found) {
    // KFX_LoadString gives an empty string for a missing number, so a stored empty text could not
    // be told from a missing one by its callers.
    EXPECT_FALSE(text.empty()) << id;
    // Catches a string that was added to the table but not to the list above. Its text would
    // otherwise go unchecked, because the exact comparison covers only the rows of kNamedStrings.
    EXPECT_EQ(names.count(id), 1u) << id << " has no name in core/string_ids.h";
  }
  // OK and Cancel are strings 1 and 2 of every table, the built-in one too.
  EXPECT_EQ(found[1], "OK");
  // Indexing a map adds an empty text when the number is absent, so a missing string fails the
  // comparison instead of crashing. Because this can add entries, the two lookups come after the
  // loop over found; before it, an added empty entry would be reported there as well.
  EXPECT_EQ(found[2], "Cancel");
}

// Covers the two ways a missing number shows: Find gives a null pointer, and KFX_LoadString turns
// that into an empty string, which its callers can use without a test for null.
TEST(StringTableTest, MissingNumbersGiveNoText) {
  // The numbers lie below, between and above the stored ones: 0 comes before OK at 1, 3 and 4
  // follow Cancel at 2, 65535 is the last number of the walk above, and 0xFFFFFFFF is the largest
  // value the parameter can hold. A new string that takes one of these numbers makes this test
  // fail, and the number then has to leave this list.
  const uint32_t missing[] = {0, 3, 4, 8, 18087, 61440, 61441, 61698, 65535, 0xFFFFFFFFu};
  // Both checks in the loop are EXPECTs, so one number that has a text does not keep the others
  // from being tested.
  for (uint32_t id : missing) {
    SCOPED_TRACE(id);
    // Asks the built-in table itself, so this result does not depend on which table is active.
    EXPECT_EQ(KFX_BuiltInStrings().Find(id), nullptr);
    // Goes through the active table. It shows that the null pointer does not reach the caller as
    // such.
    EXPECT_EQ(KFX_LoadString(id), "");
  }
}

// A minimal language table for the replacement test. It knows just two numbers, one that the
// built-in table also has and one that it lacks, so each lookup shows which table answered.
class FakeLanguage final : public KFX_StringTable {
 public:
  // Returns pointers to string literals, which live as long as the program, so a text obtained
  // here stays valid even after the table object is gone.
  const char* Find(uint32_t id) const override {
    // The built-in text for this number is "Error", so the two tables give different answers for
    // the same number.
    if (id == IDS_ERROR) return "Erro";
    // 70000 lies above 0xFFFF, the end of the range in which the built-in strings must lie, so it
    // cannot clash with a string added there.
    if (id == 70000) return "only here";
    // A null pointer is how a table says that it has no text for a number; an empty string would
    // say that the text exists and is empty.
    return nullptr;
  }
};

// Follows the active table through a full cycle: built-in, replaced, built-in again. The checks
// are EXPECTs, so a failed one does not leave the test early and skip the call that restores the
// built-in table.
TEST(StringTableTest, ActiveTableCanBeReplacedAndRestored) {
  // Compares addresses, so it must be the very same object and not an equal table. It also shows
  // that no earlier test in this process left its own table active.
  EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());

  // Lives on the stack of this test while the process-wide setting points at it, so it has to be
  // taken out before the test returns; later lookups would otherwise use a destroyed object.
  FakeLanguage language;
  KFX_SetActiveStrings(&language);
  // The active table is the object itself and not a copy, which is why its lifetime matters.
  EXPECT_EQ(&KFX_ActiveStrings(), &language);
  // Here the number is in both tables, and the replacement's text wins.
  EXPECT_EQ(KFX_LoadString(IDS_ERROR), "Erro");
  EXPECT_EQ(KFX_LoadString(70000), "only here");
  // The active table answers alone: no fall-back to the English text.
  EXPECT_EQ(KFX_LoadString(IDS_PAGE_OF_PAGES), "");
  // The built-in table stays reachable while another one is active.
  EXPECT_STREQ(KFX_BuiltInStrings().Find(IDS_ERROR), "Error");

  // A null pointer selects the built-in table; there is no need to pass its address. This has to
  // come before the end of the test, where the language object is destroyed.
  KFX_SetActiveStrings(nullptr);
  EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());
  // The same number gives the English text again, so the lookup follows the current table on each
  // call and does not hold on to "Erro".
  EXPECT_EQ(KFX_LoadString(IDS_ERROR), "Error");
  // The number known only to the replacement is missing again: "only here" has gone with its
  // table, and the lookup gives the usual empty string.
  EXPECT_EQ(KFX_LoadString(70000), "");
}

}  // namespace
