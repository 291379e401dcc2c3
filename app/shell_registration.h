#pragma once
// Registers the job log file type with the user's desktop (freedesktop): the
// MIME type application/x-fdat for *.fdat, a menu entry that opens job logs
// with this program and offers Print and Export to Shape File, and the
// program's icon, all in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). A file that is there already is left as it is, so a
// later run from another folder changes nothing. The contents are those the
// package installs (packaging/), built into the program.

#include <QString>
#include <QStringList>

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
QString UserDataHome();

// Whether the program runs from an installed package (PREFIX/lib/fdatviewer
// with the menu entry in PREFIX/share/applications), which registered
// everything for all users.
bool RunsFromSystemInstall(const QString& programPath);

// The menu entry for a program at `programPath`: the packaged entry with
// its command lines pointed at the program (quoted as desktop entries quote
// their arguments). Empty when the path cannot be written in an entry (a
// control character).
QString DesktopEntryFor(const QString& programPath);
// One argument of an Exec line, quoted.
QString QuoteExecArgument(const QString& argument);

struct ShellRegistrationResult {
  QStringList written;  // the files this run wrote
  QStringList failed;   // the files that could not be written
};

// Writes what is missing under `dataHome`, then, when anything was written,
// lets update-mime-database and update-desktop-database (when installed)
// refresh their caches; `runTools` false leaves them out. Failures are
// traced and never stop the program.
ShellRegistrationResult RegisterShellFileTypes(const QString& dataHome, const QString& programPath,
                                               bool runTools = true);
