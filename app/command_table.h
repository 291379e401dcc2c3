#pragma once
// The viewer's commands in one table: identifier, menu text, string number,
// shortcut, icon, handler, and the rules that enable and check them. Every
// QAction of the main window, its toolbar and the report view's context menu
// is made from this table, and the menus are laid out from the layouts
// below, so a language library relabels every command in one place.
//
// Outside edit mode (`Edit.Mode` off) the menus lose Show Grid and Show
// Report and their labels become the plain texts of the string table
// (string number, then the suffix); in edit mode they keep the menu texts.

#include <QString>
#include <cstdint>
#include <vector>

class QAction;
class QObject;
class CFdatViewerMDI;
class CFdatViewerView;

// What a command acts on: the main window and the report view that has the
// command (the active one, or the one whose context menu is open), if any.
struct CommandTarget {
  CFdatViewerMDI* frame = nullptr;
  CFdatViewerView* view = nullptr;
};

struct CommandRecord {
  int id;
  uint32_t textId;         // the menu text, with its mnemonic (string number; 0: none)
  uint32_t stringId;       // the plain label outside edit mode; 0 keeps the menu text
  const char* suffix;      // follows the plain label ("..." for Language)
  const char* shortcut;    // a portable key sequence ("Ctrl+O"), or ""
  const char* icon;        // a freedesktop icon name, or nullptr
  uint32_t statusTipId;    // the status bar text while the item is highlighted (0: none)
  void (*run)(const CommandTarget&);
  bool (*enabled)(const CommandTarget&);  // nullptr: always enabled
  bool (*checked)(const CommandTarget&);  // nullptr: no check rule
  bool checkable;
};

const std::vector<CommandRecord>& CommandTable();
// nullptr when the table has no such command.
const CommandRecord* FindCommand(int id);

// The text of a string number as Qt shows it: the active table's, else the
// built-in English one; empty for 0.
QString CommandText(uint32_t id);
// The label of a command: its menu text in edit mode, else its string.
QString CommandLabel(const CommandRecord& command, bool editMode);
// Whether a command leaves the menus outside edit mode (Show Grid, Show
// Report).
bool RemovedOutsideEditMode(int id);

// A QAction for the command (no connection made): object name "cmd<id>",
// data the identifier, label, shortcut, icon, tips, checkable state.
QAction* MakeCommandAction(const CommandRecord& command, QObject* parent, bool editMode);

// Menu layouts. A Command entry names a command, a Menu entry holds more
// entries under a label (with a string number of its own). Every text is a
// string number, so a language library relabels menus, items and tips.
struct MenuEntry {
  enum class Kind { Command, Separator, Menu, RecentFiles };
  Kind kind = Kind::Command;
  int id = 0;
  uint32_t textId = 0;    // the menu text, with its mnemonic
  uint32_t stringId = 0;  // the plain label outside edit mode
  std::vector<MenuEntry> entries;
};

QString MenuLabel(const MenuEntry& menu, bool editMode);
// The main window's menu bar without a document, and with one.
const std::vector<MenuEntry>& MainMenuLayout();
const std::vector<MenuEntry>& DocumentMenuLayout();
// The report view's context menu (one popup).
const MenuEntry& ContextMenuLayout();
// The toolbar's commands in order; 0 is a separator.
const std::vector<int>& ToolbarLayout();
