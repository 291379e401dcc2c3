#pragma once
// Registers the job log file type with the user's desktop (freedesktop): the
// MIME type application/x-fdat for *.fdat, a menu entry that opens job logs
// with this program and offers Print and Export to Shape File, and the
// program's icon, all in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). A file that is there already is left as it is, except
// the menu entry when it is ours (its Exec line starts a program named
// FdatViewer) and names another program: the desktop would go on starting
// whatever lies at that path. The contents are those the package installs
// (packaging/), built into the program.
//
// Only a program that nobody but its owner (or root) can change is
// registered: the program file, the desktop program beside it and every
// folder above them (links resolved), since the desktop starts whatever lies
// at that path later, as the user.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
QString UserDataHome();

// Whether the program runs from an installed package (PREFIX/lib/fdatviewer
// with the menu entry in PREFIX/share/applications), which registered
// everything for all users.
bool RunsFromSystemInstall(const QString& programPath);

// The program's real path (links resolved) when the program at `program`
// (the path's bytes) may be registered; else nothing, with the reason in
// `why`. It may not when the real path is not UTF-8, holds a control
// character or a % (which no launcher reads back the same), or when the
// program, the desktop program beside it (FdatViewer-desktop) or a folder
// above them is not a regular file (a folder) owned by this user or root and
// closed to writing by group and others.
std::optional<QString> RegistrableProgramPath(const QByteArray& program, QString* why);

// The menu entry for a program at `programPath`: the packaged entry with
// its command lines pointed at the program (quoted as desktop entries quote
// their arguments). Empty when the path cannot be written in an entry (a
// control character, a %).
QString DesktopEntryFor(const QString& programPath);
// One argument of an Exec line, quoted.
QString QuoteExecArgument(const QString& argument);
// The program a desktop entry's Exec line starts (its first argument,
// unquoted); nothing when the entry has no Exec line that can be read.
std::optional<QString> DesktopEntryProgram(const QByteArray& entry);

struct ShellRegistrationResult {
  QStringList written;  // the files this run wrote
  QStringList failed;   // the files that could not be written
  QStringList removed;  // the files this run removed
  QString refused;      // why nothing was registered, when the program may not be
};

// Writes what is missing under `dataHome`, and the menu entry when ours
// names a program other than `programPath`, then, when anything was written,
// lets update-mime-database and update-desktop-database (when installed)
// refresh their caches; `runTools` false leaves them out. Failures are
// traced and never stop the program.
ShellRegistrationResult RegisterShellFileTypes(const QString& dataHome, const QString& programPath,
                                               bool runTools = true);

// What a start does for the program at `program` (the path's bytes, as
// KFX_ProgramPath gives them). Run from an installed package (whose data
// folder is not `dataHome`), it only removes a menu entry of ours in
// `dataHome` that names another program (it would hide the package's
// entry); a program that may not be registered
// registers nothing (`refused` says why); any other registers its real path
// with RegisterShellFileTypes.
ShellRegistrationResult RegisterProgram(const QString& dataHome, const QByteArray& program, bool runTools = true);

// FdatViewer --register-desktop, which the home installer runs: registers the
// program at `program` in the user's data folder as a start does and says
// what it did (refusals and failures on standard error). 0 when the
// registration is in place, 1 when the program may not be registered or a
// file could not be written.
int RunDesktopRegistration(const QByteArray& program);
