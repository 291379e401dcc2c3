#pragma once
// fdatdump: lists the records of a job log as the reader delivers them.
//
//   list (default)  one line per LoadNext call: "<result> <length>[ <name>]",
//                   starting with the three opening records and ending "0 0";
//                   every message of the reader in between as "MSG <text>"
//   --summary       one line per identifier: "<identifier> <count>[ <name>]"
//                   (ascending, -1 first); nothing else
//   --decode        the list, with the fields of every known record under it,
//                   indented, "name = value"
//
// Output goes through one large buffer; the summary does no per-record
// formatting, so it runs at the reader's speed.

#include <cstdio>

namespace fdatdump {

enum class Mode { List, Summary, Decode };

// Dumps one job log to `out`. Returns 0, or 1 (with a message on `err`) when
// the file cannot be opened or is not a job log.
int Dump(const char* path, Mode mode, std::FILE* out, std::FILE* err);

// The whole program: reads the command line (argv[0] is the program name) and
// returns the exit status: 0, 1 for a file that is not a job log, 2 for bad
// usage.
int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace fdatdump
