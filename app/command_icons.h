#pragma once
// Icons of the commands: the desktop's icon theme when it has the icon, else
// a small picture drawn here, so the toolbar shows the same buttons on any
// desktop (and on none).

#include <QIcon>

// `themeName` may be nullptr (no theme icon); a null icon when the command
// has neither.
QIcon CommandIcon(int id, const char* themeName);
// The icon drawn by the program itself (null when it draws none).
QIcon DrawnCommandIcon(int id);
