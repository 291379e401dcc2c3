#pragma once
// Names for the numbers of the program's strings: one constant per entry of
// the built-in English table (resources/strings/english_strings.cpp), whose
// numbers the language libraries share. Pass them to KFX_LoadString and
// KFX_FormatStringId (core/string_table.h).

#include <cstdint>

// Menus, commands and windows.
inline constexpr uint32_t IDS_XML_FILE = 18001;                     // "XML File" (command)
inline constexpr uint32_t IDS_APP_TITLE = 57344;                    // "FdatViewer"
inline constexpr uint32_t IDS_MENU_UNITS = 61567;                   // "Units..."
inline constexpr uint32_t IDS_MENU_LAYOUT = 61568;                  // "Layout..."
inline constexpr uint32_t IDS_MENU_RECENT_FILE = 61569;             // "Recent File"
inline constexpr uint32_t IDS_MENU_HELP_TOPICS = 61570;             // "Help Topics"
inline constexpr uint32_t IDS_MENU_CONTEXT_HELP = 61571;            // "Context Help"
inline constexpr uint32_t IDS_SHAPE_FILE = 61572;                   // "Shape File" (command)
inline constexpr uint32_t IDS_MENU_HAND = 61573;                    // "Hand"
inline constexpr uint32_t IDS_MENU_SINGLE_COLOR = 61574;            // "Single Color"
inline constexpr uint32_t IDS_MENU_MULTICOLOR = 61575;              // "Multicolor"
inline constexpr uint32_t IDS_MENU_COVERAGE_COLORS = 61578;         // "Coverage Colors"
inline constexpr uint32_t IDS_MENU_NEW_WINDOW = 61579;              // "New Window"
inline constexpr uint32_t IDS_MENU_CASCADE = 61580;                 // "Cascade"
inline constexpr uint32_t IDS_MENU_TILE = 61581;                    // "Tile"
inline constexpr uint32_t IDS_MENU_ARRANGE_ICONS = 61582;           // "Arrange Icons"
inline constexpr uint32_t IDS_MENU_EXPORT = 61628;                  // "Export"
inline constexpr uint32_t IDS_MENU_VIEW = 61629;                    // "View"
inline constexpr uint32_t IDS_MENU_TOOLS = 61630;                   // "Tools"
inline constexpr uint32_t IDS_HELP = 61639;                         // "Help" (menu and button)
inline constexpr uint32_t IDS_MENU_COVERAGE_MAP = 61658;            // "Coverage Map"
inline constexpr uint32_t IDS_MENU_FILE = 61662;                    // "File"
inline constexpr uint32_t IDS_MENU_OPEN = 61663;                    // "Open"
inline constexpr uint32_t IDS_MENU_CLOSE = 61664;                   // "Close"
inline constexpr uint32_t IDS_MENU_PRINT = 61665;                   // "Print"
inline constexpr uint32_t IDS_MENU_PRINT_PREVIEW = 61666;           // "Print Preview"
inline constexpr uint32_t IDS_MENU_PRINT_SETUP = 61667;             // "Print Setup"
inline constexpr uint32_t IDS_MENU_EXIT = 61668;                    // "Exit"
inline constexpr uint32_t IDS_MENU_TOOLBAR = 61669;                 // "ToolBar"
inline constexpr uint32_t IDS_MENU_OPTIONS = 61670;                 // "Options"
inline constexpr uint32_t IDS_MENU_ABOUT = 61671;                   // "About"
inline constexpr uint32_t IDS_MENU_WINDOW = 61672;                  // "Window"
inline constexpr uint32_t IDS_MENU_MANUAL_CONSOLE_DISPLAY = 61673;  // "&Manual Console Display"
inline constexpr uint32_t IDS_MENU_EXPORT_SETTINGS = 61679;         // "Export Settings"
inline constexpr uint32_t IDS_MENU_EDIT_FDAT = 61681;               // "Edit Fdat"

// Messages.
inline constexpr uint32_t IDS_ERROR = 61450;                    // "Error" (message box caption)
inline constexpr uint32_t IDS_NO_GPS_FOR_COVERAGE_MAP = 61451;  // "Invalid GPS data ... will not be displayed."
inline constexpr uint32_t IDS_NO_GPS_FOR_SHAPE_FILE = 61462;    // "Invalid GPS data ... cannot be exported."
inline constexpr uint32_t IDS_VIEWER_VERSION = 61454;           // "Fdat Viewer Version:  %u.%u.%u.%u" (debug log)
inline constexpr uint32_t IDS_LANGUAGE_CHANGED = 61657;         // "The language has been changed to %s. ..."
inline constexpr uint32_t IDS_SAVING_TO_FDAT_FILE = 61686;      // "Please Wait... Saving to Fdat file"
inline constexpr uint32_t IDS_CONFIRM_CANCEL = 61688;           // "Are you sure you would like to cancel?"
inline constexpr uint32_t IDS_CONFIRM_RESET_HISTORY = 61689;    // "Are you sure you want to reset the history file?"
inline constexpr uint32_t IDS_FAILED_TO_OPEN_DOCUMENT = 61697;  // "Failed to open document."

// File names and paths.
inline constexpr uint32_t IDS_DEFAULT_SHAPE_FILE_NAME = 61452;     // "shape.shp"
inline constexpr uint32_t IDS_DEFAULT_LAYOUT_PATH = 61463;         // the default layout template (profile default)
inline constexpr uint32_t IDS_DEFAULT_LAYOUT_SEARCH_PATH = 61464;  // the same path, searched when that is missing

// The report.
inline constexpr uint32_t IDS_PAGE_OF_PAGES = 61447;       // "Page: %d of %d"
inline constexpr uint32_t IDS_AREA_HECTARES = 61459;       // "%0.1lf Hectares"
inline constexpr uint32_t IDS_AREA_ACRES = 61460;          // "%0.1lf Acres"
inline constexpr uint32_t IDS_PRODUCT_NUMBER = 61461;      // "Product #%u"
inline constexpr uint32_t IDS_APPLICATION_REPORT = 61502;  // "Application Report"
inline constexpr uint32_t IDS_TARGET_MIN = 61537;          // "Target Min:"
inline constexpr uint32_t IDS_TARGET_RATE = 61631;         // "Target Rate:"
inline constexpr uint32_t IDS_CHAINED_PRODUCTS = 61674;    // "Chained Products:"

// Dialogs.
inline constexpr uint32_t IDS_NOTES = 61532;                 // "Notes" (units dialog)
inline constexpr uint32_t IDS_ABOUT_VERSION = 61566;         // "Version:  %1!u!.%2!u!.%3!u!"
inline constexpr uint32_t IDS_COVERAGE_MAP_COLORS = 61632;   // "Coverage Map Colors" (caption)
inline constexpr uint32_t IDS_ALWAYS_OVERRIDE = 61633;       // "Always Override"
inline constexpr uint32_t IDS_NOTE = 61634;                  // "NOTE:"
inline constexpr uint32_t IDS_ALWAYS_OVERRIDE_NOTE = 61635;  // "The Always Override feature will not ..."
inline constexpr uint32_t IDS_RATE_LOW = 61636;              // "Low:"
inline constexpr uint32_t IDS_RATE_OK = 61637;               // "OK:"
inline constexpr uint32_t IDS_RATE_HIGH = 61638;             // "High:"
inline constexpr uint32_t IDS_BROWSE = 61640;                // "Browse"
inline constexpr uint32_t IDS_LAYOUT_TEMPLATE = 61642;       // "Layout Template:"
inline constexpr uint32_t IDS_DEFAULT_LAYOUT = 61643;        // "Default Layout" (caption)
inline constexpr uint32_t IDS_UNITS = 61644;                 // "Unidades" (caption)
inline constexpr uint32_t IDS_UNITS_ENGLISH = 61645;         // "English (US)"
inline constexpr uint32_t IDS_UNITS_METRIC = 61646;          // "Metric"
inline constexpr uint32_t IDS_UNITS_CHANGE_NOTE = 61647;     // "Changing this value will not affect ..."
inline constexpr uint32_t IDS_LANGUAGE_NAMES = 61654;        // "English,Portuguese,Espa\xF1ol"
inline constexpr uint32_t IDS_LANGUAGE = 61655;              // "Language"
inline constexpr uint32_t IDS_LANGUAGE_SETUP = 61656;        // "FDat Viewer - Language Setup" (caption)
inline constexpr uint32_t IDS_WIZARD_DONE = 61682;           // "Done"
inline constexpr uint32_t IDS_WIZARD_NEXT = 61683;           // "Next"
