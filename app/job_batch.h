#pragma once
// The many-job form of the command line: -x, -d, --summary, --pdf-dir and
// --season-csv over job logs and folders (searched recursively for *.fdat,
// each folder's job logs in byte order of their paths), -j jobs at once.
//
// One job log named alone runs in this process, exactly as the one-job
// commands run: their messages on standard error, the summary on standard
// output. More than one (or a folder) run in worker processes: the program,
// loaded once with its profile, layout and language, forks -j workers
// (default: the cores this process may use), and hands each the next job log
// when it is done with one; a worker that dies is replaced and its job log
// counts as failed. Processes rather than threads, because the engine keeps
// program-wide state (the program services, the master report, the string
// table and the export libraries' globals) that no thread may share, and
// because a job log that brings the engine down then takes only its own
// worker along. A worker runs the same code as the one-job commands (so their
// files come out byte for byte the same), with its messages recorded instead
// of shown, and sends each job's results back through a pipe: whether it
// succeeded, the reasons when not, its summary text and its season rows. Its
// allocator keeps the memory one job gave back for the next, which a fresh
// process would have the kernel clear again (most of a small job's time).
// The parent writes the summaries to standard output in job order, whatever
// order the jobs end in. A PDF comes from the desktop program, run once per
// PDF (--pdf OUT JOB) by the worker: the fonts need the toolkit, which this
// program does not load.
//
// Progress goes to standard error: a bar redrawn in place when it is a
// terminal (jobs done of all, the job log started last, time elapsed and an
// estimate of the rest), otherwise one line per job as it ends. A failing
// job log is reported with its reason and the others go on; at the end a
// line counts the done and failed ones and lists each failure with its
// reason. The exit status is 0 only when every job log succeeded.
//
// SIGINT and SIGTERM stop the run: every worker's process group gets SIGTERM;
// a worker running the desktop program (in a process group of its own) stops
// that group, waits for it and ends; the parent waits for every worker and
// ends with 130 (SIGINT) or 143 (SIGTERM). Every output is written through a
// file without a name until it is whole (platform/posix/replace_file.h), so a
// job that was not finished may have some of its files, each one whole; the
// season table is only written at the end of a run that was not stopped.
//
// Refused before any work: a season table that is a file of the run (a job
// log, or the XML, a shapefile or the PDF the run writes), and a PDF folder
// that cannot be made. What goes to the terminal shows control characters
// written out (VisibleText in app/job_summary.h).

#include <string>
#include <vector>

#include "app/command_line.h"

// Runs the request; returns the exit status.
int RunJobs(const JobsRequest& request);

// The job logs the inputs name, in order: a file (or anything that is not a
// folder) as given, a folder's *.fdat files below it (links to folders are
// not followed) sorted by path. `emptyFolders` receives the folders without
// any. `names`, when given, receives each job log's name for its report:
// its path below the folder it was found in, or the file name of one given
// as a file.
std::vector<std::string> CollectJobLogs(const std::vector<std::string>& inputs,
                                        std::vector<std::string>& emptyFolders,
                                        std::vector<std::string>* names = nullptr);

// Each job log's PDF below `folder`: its name for its report with ".pdf" for
// its extension, so that a season's folders come out mirrored. A name that
// an earlier job log of the list takes already gives "" (that job log fails
// rather than replace the other's PDF).
std::vector<std::string> PdfPathsFor(const std::string& folder, const std::vector<std::string>& names);

// The number of cores this process may run on (at least 1).
int UsableCores();
