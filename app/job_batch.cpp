#include "app/job_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app/fdat_viewer_doc.h"
#include "app/job_summary.h"
#include "app/master_report.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/message_box.h"
#include "platform/posix/replace_file.h"
#include "platform/program_paths.h"
#include "platform/windows1252.h"

namespace {

// What one job log's run gave.
struct JobOutcome {
  bool ok = true;
  std::vector<std::string> reasons;  // UTF-8, one line each
  std::string summary;               // for standard output
  std::string season;                // season table rows
};

bool EndsWithJobLogExtension(const std::string& path) {
  static const std::string kExtension = ".fdat";
  return path.size() >= kExtension.size() && path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void ShowError(const std::string& text, const char* caption) {
  theProgramServices.ShowMessage(text.c_str(), caption, KFX_MessageIcon::Error);
}

void FindJobLogs(const std::string& folder, std::vector<std::string>& found) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      FindJobLogs(path, found);
    } else if (EndsWithJobLogExtension(name) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      if (S_ISLNK(st.st_mode) && IsFolder(path)) continue;
      found.push_back(path);
    }
  }
  ::closedir(dir);
}

std::string Utf8Id(uint32_t id, const std::string& a, const std::string& b = "", const std::string& c = "",
                   const std::string& d = "", const std::string& e = "");
double Now();

// The desktop program beside the program the user runs.
std::string DesktopProgram() {
  const std::string program = KFX_ProgramPath();
  return KFX_DesktopProgramPathFor(program.empty() ? std::string("FdatViewer") : program);
}

// The stop signal a worker was told to stop by (0 while it was not), and the
// desktop program it runs a PDF in (0 while none runs).
volatile std::sig_atomic_t theWorkerStop = 0;
volatile pid_t thePdfProcess = 0;

// A worker told to stop: between jobs it ends at once (every file it wrote
// is whole); with a PDF under way it stops the desktop program's process
// group and ends once that is gone (RunPdf waits for it).
void OnWorkerStop(int signal) {
  theWorkerStop = signal;
  const pid_t child = thePdfProcess;
  if (child > 0) {
    ::kill(-child, SIGTERM);
    return;
  }
  ::_exit(128 + signal);
}

void SetWorkerStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnWorkerStop;
  sigfillset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// Waits for a child, EINTR or not.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return status;
}

// Runs the desktop program's --pdf OUTPUT JOB; its standard error comes back
// in `messages`. True when it wrote the PDF. The desktop program runs in a
// process group of its own, ends with this process (PR_SET_PDEATHSIG) and
// is always waited for; a worker told to stop meanwhile stops that group
// (SIGKILL when SIGTERM has not ended it in 3 s) and ends once it is gone.
bool RunPdf(const std::string& output, const std::string& job, std::string& messages) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const std::string program = DesktopProgram();
  std::fflush(nullptr);
  // The stop signals wait until the child is known.
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return false;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(143);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    const char* argv[] = {program.c_str(), "--pdf", output.c_str(), job.c_str(), nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv));
    const std::string text = std::string("FdatViewer: ") + program + ": " + std::strerror(errno) + "\n";
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {}
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  thePdfProcess = pid;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(pipeEnds[1]);
  char buffer[4096];
  double stopAsked = 0;
  for (;;) {
    if (theWorkerStop && stopAsked == 0) {
      stopAsked = Now();
      ::kill(-pid, SIGTERM);
    }
    if (stopAsked > 0 && Now() - stopAsked > 3) {
      ::kill(-pid, SIGKILL);
      break;
    }
    pollfd fd{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&fd, 1, theWorkerStop ? 100 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) {
      messages.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(pipeEnds[0]);
  const int status = WaitFor(pid);
  // Whatever the desktop program left running in its group goes with it.
  if (theWorkerStop) ::kill(-pid, SIGKILL);
  thePdfProcess = 0;
  if (theWorkerStop) ::_exit(128 + theWorkerStop);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && IsFile(output);
}

// The folder of a path ("." for a bare file name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The PDF of each job log of the run, set before the workers start.
std::map<std::string, std::string> thePdfPaths;

// Makes the folders of `path` below `top` (which exists).
void MakeFoldersBelow(const std::string& top, const std::string& path) {
  for (std::size_t at = top.size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
    ::mkdir(path.substr(0, at).c_str(), 0777);
}

// One job log, as the one-job commands run it: messages through the program
// services (the caller decides where they go), the PDF program's messages
// into `pdfMessages`.
// `threads`: the analysis's worker threads (0 one a core).
void RunOneJob(const std::string& job, const JobsRequest& request, int threads, JobOutcome& outcome,
               std::string& pdfMessages) {
  if (!EndsWithJobLogExtension(job)) {
    struct stat st;
    if (::stat(job.c_str(), &st) != 0) {
      // Missing, a link loop, a folder that cannot be entered: the path and why.
      const int error = errno;
      ShowError(KFX_FormatStringId(IDS_PATH_NOT_READ, job.c_str(), KFX_Utf8ToWindows1252(std::strerror(error)).c_str()),
                KFX_LoadString(IDS_ERROR).c_str());
      outcome.ok = false;
      return;
    }
    // The same fixed caption and text as the one-job commands.
    ShowError("Incorrect file type", "Error !?!");
    outcome.ok = false;
    return;
  }
  if (request.xml || request.shape || request.gpkg || request.geojson || request.kmz || request.summary ||
      !request.seasonCsv.empty()) {
    CFdatViewerDoc document;
    if (!document.OpenForExport(job)) {
      ShowError(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + job, "Error");
      outcome.ok = false;
      return;
    }
    if (request.xml && ShowExportStatus(document.ExportXML(document.GetXMLFileName())) != 0) outcome.ok = false;
    if (request.shape) {
      const std::string output = document.GetShapeFileName();
      if (ShowExportStatus(document.ExportShapeFiles(output)) != 0 ||
          !IsFile(KFX_ReplaceExtension(output, "GPS.shp")))
        outcome.ok = false;
    }
    // The GIS exports beside the job log, as --gpkg JOB.gpkg JOB, --kmz
    // JOB.kmz JOB and --geojson FOLDER-OF-JOB JOB write them.
    using TALVO::REPORT::GisFormat;
    const std::pair<bool, GisFormat> gis[] = {
        {request.gpkg, GisFormat::kGeoPackage}, {request.geojson, GisFormat::kGeoJson}, {request.kmz, GisFormat::kKmz}};
    for (const auto& [wanted, format] : gis) {
      if (!wanted) continue;
      const std::string output = format == GisFormat::kGeoPackage ? KFX_ReplaceExtension(job, ".gpkg")
                                 : format == GisFormat::kKmz      ? KFX_ReplaceExtension(job, ".kmz")
                                                                  : FolderOf(job);
      if (ShowExportStatus(document.ExportGis(format, output)) != 0) outcome.ok = false;
    }
    if (request.summary || !request.seasonCsv.empty()) {
      JobSummary summary;
      const KFX_Status status = SummarizeDocument(document, job, summary, threads);
      if (!status.ok()) {
        ShowError(status.Message() + "\n" + job, KFX_LoadString(IDS_ERROR).c_str());
        outcome.ok = false;
      } else {
        if (request.summary) {
          switch (request.format) {
            case JobsRequest::Format::Table: outcome.summary = SummaryTable(summary); break;
            case JobsRequest::Format::Json: outcome.summary = SummaryJson(summary); break;
            case JobsRequest::Format::Csv: outcome.summary = SummaryCsvRows(summary); break;
          }
        }
        if (!request.seasonCsv.empty()) outcome.season = SeasonCsvRows(summary);
      }
    }
  }
  if (!request.pdfFolder.empty()) {
    const auto named = thePdfPaths.find(job);
    const std::string output = named != thePdfPaths.end() ? named->second
                                                          : PdfPathsFor(request.pdfFolder, {FileNameOf(job)})[0];
    std::string messages;
    if (output.empty()) {
      outcome.ok = false;
      pdfMessages += Utf8Id(IDS_JOB_PDF_SAME_NAME, job) + "\n";
      return;
    }
    MakeFoldersBelow(request.pdfFolder, output);
    if (!RunPdf(output, job, messages)) {
      outcome.ok = false;
      if (messages.empty()) messages = Utf8Id(IDS_JOB_PDF_NOT_WRITTEN, output) + "\n";
    }
    pdfMessages += messages;
  }
}

// ---- the child's report through its pipe ----------------------------------
// Each field: a letter, its length in decimal, a line break, its bytes.

void AppendField(std::string& out, char kind, const std::string& bytes) {
  out += kind;
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
}

std::string Encode(const JobOutcome& outcome) {
  std::string out;
  AppendField(out, 'K', outcome.ok ? "1" : "0");
  for (const std::string& reason : outcome.reasons) AppendField(out, 'R', reason);
  AppendField(out, 'S', outcome.summary);
  AppendField(out, 'C', outcome.season);
  return out;
}

bool Decode(const std::string& data, JobOutcome& outcome) {
  outcome = JobOutcome();
  bool sawStatus = false;
  std::size_t at = 0;
  while (at < data.size()) {
    const char kind = data[at++];
    const std::size_t eol = data.find('\n', at);
    if (eol == std::string::npos) return false;
    const std::size_t length = std::strtoull(data.c_str() + at, nullptr, 10);
    at = eol + 1;
    if (length > data.size() - at) return false;
    const std::string bytes = data.substr(at, length);
    at += length;
    if (kind == 'K') sawStatus = true, outcome.ok = bytes == "1";
    else if (kind == 'R') outcome.reasons.push_back(bytes);
    else if (kind == 'S') outcome.summary = bytes;
    else if (kind == 'C') outcome.season = bytes;
  }
  return sawStatus;
}

// The recorded messages as one-line reasons, UTF-8.
std::vector<std::string> ReasonsOf(const std::vector<KFX_RecordingMessageBox::Message>& messages,
                                   const std::string& pdfMessages) {
  std::vector<std::string> reasons;
  auto add = [&reasons](std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) reasons.push_back(text);
  };
  for (const auto& message : messages) add(KFX_Windows1252ToUtf8(message.text));
  std::size_t at = 0;
  while (at < pdfMessages.size()) {
    std::size_t eol = pdfMessages.find('\n', at);
    if (eol == std::string::npos) eol = pdfMessages.size();
    add(pdfMessages.substr(at, eol - at));
    at = eol + 1;
  }
  return reasons;
}

// ---- signals ----------------------------------------------------------------

volatile std::sig_atomic_t theStopSignal = 0;

void OnStopSignal(int signal) { theStopSignal = signal; }

void SetStopHandlers(bool catchThem) {
  struct sigaction action {};
  action.sa_handler = catchThem ? OnStopSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: poll returns at once
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// ---- progress ---------------------------------------------------------------

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Clock(double seconds) {
  const long long s = static_cast<long long>(seconds + 0.5);
  char buffer[32];
  if (s >= 3600)
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  return buffer;
}

std::string Utf8Id(uint32_t id, const std::string& a, const std::string& b, const std::string& c,
                   const std::string& d, const std::string& e) {
  // The arguments are UTF-8 paths and figures; the table's text is
  // Windows-1252 and converted around them.
  const std::string marker[5] = {"\x01" "a", "\x01" "b", "\x01" "c", "\x01" "d", "\x01" "e"};
  std::string text = KFX_Windows1252ToUtf8(KFX_FormatStringId(id, marker[0].c_str(), marker[1].c_str(),
                                                              marker[2].c_str(), marker[3].c_str(),
                                                              marker[4].c_str()));
  const std::string* values[5] = {&a, &b, &c, &d, &e};
  for (int i = 0; i < 5; ++i) {
    const std::size_t at = text.find(marker[i]);
    if (at != std::string::npos) text.replace(at, marker[i].size(), *values[i]);
  }
  return text;
}

class Progress {
 public:
  Progress(std::size_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) == 1), start_(Now()) {}

  void Started(const std::string& job) {
    current_ = job;
    Draw();
  }

  void Ended(std::size_t done, const std::string& job, const JobOutcome& outcome, double seconds) {
    done_ = done;
    std::string line;
    if (outcome.ok) {
      // On a terminal the bar says it; a log gets a line per job.
      if (!terminal_)
        line = Utf8Id(IDS_JOB_DONE_LINE, std::to_string(done), std::to_string(total_), job, Fixed(seconds));
    } else {
      std::string reasons;
      for (const std::string& reason : outcome.reasons) reasons += (reasons.empty() ? "" : "; ") + reason;
      line = Utf8Id(IDS_JOB_FAILED_LINE, std::to_string(done), std::to_string(total_), job, reasons);
    }
    if (!line.empty()) {
      Clear();
      Write(VisibleText(line) + "\n");
    }
    Draw();
  }

  void Tick() {
    if (terminal_ && Now() - lastDraw_ >= 0.5) Draw();
  }

  void Finish() { Clear(); }

 private:
  static std::string Fixed(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
    return buffer;
  }

  void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

  void Clear() {
    if (terminal_ && drawn_) Write("\r\033[K");
    drawn_ = false;
  }

  void Draw() {
    if (!terminal_) return;
    lastDraw_ = Now();
    const double elapsed = lastDraw_ - start_;
    const std::string left = done_ > 0 ? Clock(elapsed / done_ * (total_ - done_)) : std::string("--:--");
    constexpr int kBar = 24;
    const int filled = total_ ? static_cast<int>(kBar * done_ / total_) : kBar;
    std::string bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '-') + "] ";
    std::string text = bar + Utf8Id(IDS_JOBS_PROGRESS, std::to_string(done_), std::to_string(total_),
                                    Clock(elapsed), left, VisibleText(FileNameOf(current_)));
    winsize size{};
    std::size_t columns = 80;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
    // Cut to the line (by characters, never inside one).
    std::size_t characters = 0, at = 0;
    for (; at < text.size(); ++at) {
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++characters >= columns) break;
    }
    text.resize(at);
    Write("\r" + text + "\033[K");
    drawn_ = true;
  }

  std::size_t total_;
  std::size_t done_ = 0;
  bool terminal_;
  bool drawn_ = false;
  double start_;
  double lastDraw_ = 0;
  std::string current_;
};

// ---- the runs -------------------------------------------------------------

// A worker: a child process that runs job logs one after another, as the
// parent hands them out. Its allocator keeps the memory a job gave back for
// the next one, which a fresh process would have the kernel clear again.
struct Worker {
  pid_t pid = -1;
  int toWorker = -1;    // the job numbers, one a line
  int fromWorker = -1;  // the outcomes, each its length in decimal, a line break and Encode's bytes
  bool busy = false;
  std::size_t index = 0;
  double started = 0;
  std::string data;
};

bool WriteAll(int fd, const std::string& data) {
  for (std::size_t at = 0; at < data.size();) {
    const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The worker's side: reads job numbers until the parent closes the pipe.
[[noreturn]] void WorkerLoop(int commands, int results, const std::vector<std::string>& jobs,
                             const JobsRequest& request, int threads) {
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = ::read(commands, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    const std::size_t index = std::strtoull(line.c_str(), nullptr, 10);
    line.clear();
    if (index >= jobs.size()) break;
    KFX_RecordingMessageBox recorder;
    theProgramServices.SetMessageBoxHandler(&recorder);
    JobOutcome outcome;
    std::string pdfMessages;
    RunOneJob(jobs[index], request, threads, outcome, pdfMessages);
    theProgramServices.SetMessageBoxHandler(nullptr);
    outcome.reasons = ReasonsOf(recorder.messages, pdfMessages);
    if (!outcome.ok && outcome.reasons.empty())
      outcome.reasons.push_back(KFX_Windows1252ToUtf8(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT)));
    const std::string data = Encode(outcome);
    if (!WriteAll(results, std::to_string(data.size()) + "\n" + data)) break;
  }
  ::_exit(0);
}

// Starts a worker; `inherited` are the other workers' pipe ends, which it
// closes (a worker holding another's command pipe would keep that one from
// ever seeing its end).
Worker StartWorker(const std::vector<std::string>& jobs, const JobsRequest& request, int threads,
                   const std::vector<int>& inherited) {
  Worker worker;
  int commands[2], results[2];
  if (::pipe2(commands, O_CLOEXEC) != 0) return worker;
  if (::pipe2(results, O_CLOEXEC) != 0) {
    ::close(commands[0]);
    ::close(commands[1]);
    return worker;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, so that stopping the run stops the desktop program
    // a PDF runs in as well.
    ::setpgid(0, 0);
    SetWorkerStopHandlers();
    std::signal(SIGPIPE, SIG_DFL);
    // Only the parent writes to standard output.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    for (int fd : inherited) ::close(fd);
    ::close(commands[1]);
    ::close(results[0]);
    WorkerLoop(commands[0], results[1], jobs, request, threads);
  }
  ::close(commands[0]);
  ::close(results[1]);
  if (pid < 0) {
    ::close(commands[1]);
    ::close(results[0]);
    return worker;
  }
  ::setpgid(pid, pid);
  worker.pid = pid;
  worker.toWorker = commands[1];
  worker.fromWorker = results[0];
  return worker;
}

// Takes a whole outcome off the front of the worker's data; false while it
// is not all there.
bool TakeOutcome(Worker& worker, std::string& encoded) {
  const std::size_t eol = worker.data.find('\n');
  if (eol == std::string::npos) return false;
  const std::size_t length = std::strtoull(worker.data.c_str(), nullptr, 10);
  if (worker.data.size() - eol - 1 < length) return false;
  encoded = worker.data.substr(eol + 1, length);
  worker.data.erase(0, eol + 1 + length);
  return true;
}

void WriteOut(const std::string& text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string SummaryHeader(const JobsRequest& request) {
  return request.summary && request.format == JobsRequest::Format::Csv
             ? SummaryCsvHeader(TheMasterReport().GetUnits())
             : std::string();
}

bool WriteSeason(const JobsRequest& request, const std::vector<JobOutcome>& outcomes) {
  if (request.seasonCsv.empty()) return true;
  std::string data = SeasonCsvHeader(TheMasterReport().GetUnits());
  for (const JobOutcome& outcome : outcomes) data += outcome.season;
  if (KFX_ReplaceFileContents(request.seasonCsv, data)) return true;
  const int error = errno;
  ShowError(KFX_FormatStringId(IDS_SEASON_CSV_NOT_WRITTEN, request.seasonCsv.c_str(),
                               KFX_Utf8ToWindows1252(std::strerror(error)).c_str()),
            KFX_LoadString(IDS_ERROR).c_str());
  return false;
}

// One job log named alone: this process, as the one-job commands.
int RunSingle(const std::string& job, const JobsRequest& request) {
  JobOutcome outcome;
  std::string pdfMessages;
  RunOneJob(job, request, UsableCores(), outcome, pdfMessages);
  WriteOut(SummaryHeader(request));
  WriteOut(outcome.summary);
  std::fflush(stdout);
  if (!pdfMessages.empty()) {
    std::string lines;
    for (std::size_t at = 0; at < pdfMessages.size();) {
      std::size_t eol = pdfMessages.find('\n', at);
      if (eol == std::string::npos) eol = pdfMessages.size();
      lines += VisibleText(pdfMessages.substr(at, eol - at)) + "\n";
      at = eol + 1;
    }
    std::fwrite(lines.data(), 1, lines.size(), stderr);
  }
  const bool season = WriteSeason(request, {outcome});
  return outcome.ok && season ? 0 : 1;
}

int RunMany(const std::vector<std::string>& jobs, const std::vector<std::string>& problems,
            const JobsRequest& request) {
  const int cores = UsableCores();
  const std::size_t parallel = std::min<std::size_t>(
      static_cast<std::size_t>(request.parallel > 0 ? request.parallel : cores), jobs.size());
  // The cores are the jobs' already: an analysis draws its raster beside its
  // pass only with cores to spare.
  const int threads = std::max(1, cores / static_cast<int>(parallel));
  std::vector<JobOutcome> outcomes(jobs.size());
  std::vector<bool> ended(jobs.size(), false);
  std::vector<Worker> workers;
  Progress progress(jobs.size());
  std::size_t next = 0, done = 0, written = 0;
  theStopSignal = 0;
  SetStopHandlers(true);
  // A worker that died leaves a pipe without a reader: writing to it fails
  // instead of ending the run.
  struct sigaction ignorePipe {}, previousPipe {};
  ignorePipe.sa_handler = SIG_IGN;
  sigemptyset(&ignorePipe.sa_mask);
  ::sigaction(SIGPIPE, &ignorePipe, &previousPipe);
  struct RestorePipe {
    struct sigaction previous;
    ~RestorePipe() { ::sigaction(SIGPIPE, &previous, nullptr); }
  } restorePipe{previousPipe};
  WriteOut(SummaryHeader(request));
  std::fflush(stdout);

  auto finish = [&](std::size_t index, JobOutcome outcome, double seconds) {
    outcomes[index] = std::move(outcome);
    ended[index] = true;
    progress.Ended(++done, jobs[index], outcomes[index], seconds);
    // Summaries in job order, whatever order the jobs end in.
    while (written < jobs.size() && ended[written]) {
      if (request.summary && request.format == JobsRequest::Format::Table && written > 0 &&
          !outcomes[written].summary.empty())
        WriteOut("\n");
      WriteOut(outcomes[written++].summary);
    }
    std::fflush(stdout);
  };
  auto start = [&]() {
    std::vector<int> inherited;
    for (const Worker& w : workers) {
      if (w.toWorker >= 0) inherited.push_back(w.toWorker);
      if (w.fromWorker >= 0) inherited.push_back(w.fromWorker);
    }
    Worker worker = StartWorker(jobs, request, threads, inherited);
    if (worker.pid < 0) return false;
    workers.push_back(std::move(worker));
    return true;
  };

  while (workers.size() < parallel && start()) {}
  if (workers.empty()) {
    const int error = errno;
    for (; next < jobs.size(); ++next) {
      JobOutcome failed;
      failed.ok = false;
      failed.reasons.push_back(std::strerror(error));
      finish(next, std::move(failed), 0);
    }
  }

  while (!workers.empty() && !theStopSignal) {
    // Work for the idle workers; no more work ends them.
    for (Worker& w : workers) {
      if (w.busy || w.toWorker < 0) continue;
      if (next < jobs.size()) {
        w.index = next++;
        w.busy = true;
        w.started = Now();
        progress.Started(jobs[w.index]);
        WriteAll(w.toWorker, std::to_string(w.index) + "\n");
      } else {
        ::close(w.toWorker);
        w.toWorker = -1;
      }
    }
    std::vector<pollfd> fds;
    for (const Worker& w : workers) fds.push_back({w.fromWorker, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), 250);
    progress.Tick();
    if (ready <= 0) continue;
    for (std::size_t i = workers.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Worker& w = workers[i];
      char buffer[65536];
      const ssize_t n = ::read(w.fromWorker, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n > 0) {
        w.data.append(buffer, static_cast<std::size_t>(n));
        std::string encoded;
        if (w.busy && TakeOutcome(w, encoded)) {
          JobOutcome outcome;
          if (!Decode(encoded, outcome)) {
            outcome = JobOutcome();
            outcome.ok = false;
            outcome.reasons.push_back(KFX_Windows1252ToUtf8(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT)));
          }
          w.busy = false;
          finish(w.index, std::move(outcome), Now() - w.started);
        }
        continue;
      }
      // The worker ended: after its last job, or in the middle of one.
      ::close(w.fromWorker);
      if (w.toWorker >= 0) ::close(w.toWorker);
      int status = 0;
      while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
      const bool wasBusy = w.busy;
      const std::size_t index = w.index;
      const double seconds = Now() - w.started;
      workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
      if (wasBusy) {
        JobOutcome failed;
        failed.ok = false;
        failed.reasons.push_back(
            WIFSIGNALED(status)
                ? KFX_Windows1252ToUtf8(
                      KFX_FormatStringId(IDS_JOB_PROCESS_ENDED, std::to_string(WTERMSIG(status)).c_str()))
                : KFX_Windows1252ToUtf8(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT)));
        finish(index, std::move(failed), seconds);
      }
      // The jobs left get a new worker.
      if (next < jobs.size() && !start() && workers.empty()) {
        for (; next < jobs.size(); ++next) {
          JobOutcome none;
          none.ok = false;
          none.reasons.push_back(std::strerror(errno));
          finish(next, std::move(none), 0);
        }
      }
      break;  // the descriptors moved; poll again
    }
  }

  if (theStopSignal) {
    const int signal = theStopSignal;
    for (const Worker& w : workers) ::kill(-w.pid, SIGTERM);
    // Each worker ends once the desktop program it runs has: wait for all.
    for (Worker& w : workers) {
      if (w.toWorker >= 0) ::close(w.toWorker);
      ::close(w.fromWorker);
      WaitFor(w.pid);
    }
    progress.Finish();
    std::fflush(stdout);
    const std::string line =
        Utf8Id(IDS_JOBS_CANCELLED, std::to_string(done), std::to_string(jobs.size()), std::to_string(jobs.size() - done)) +
        "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    SetStopHandlers(false);
    return 128 + signal;
  }
  SetStopHandlers(false);
  progress.Finish();

  std::size_t failed = 0;
  for (const JobOutcome& outcome : outcomes) failed += outcome.ok ? 0 : 1;
  const bool season = WriteSeason(request, outcomes);
  std::string report =
      (jobs.size() == 1 ? Utf8Id(IDS_JOBS_SUMMARY_ONE, std::to_string(jobs.size() - failed), std::to_string(failed))
                        : Utf8Id(IDS_JOBS_SUMMARY, std::to_string(jobs.size()), std::to_string(jobs.size() - failed),
                                 std::to_string(failed))) +
      "\n";
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (outcomes[i].ok) continue;
    std::string reasons;
    for (const std::string& reason : outcomes[i].reasons) reasons += (reasons.empty() ? "" : "; ") + reason;
    report += "  " + VisibleText(jobs[i] + ": " + reasons) + "\n";
  }
  for (const std::string& problem : problems) report += "  " + VisibleText(problem) + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  return failed == 0 && problems.empty() && season ? 0 : 1;
}

// The path a file has, for comparing two names of it: its folder resolved
// (links, "..", the working folder), then its own name as given.
std::string AbsolutePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string base;
  if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
    base = resolved;
    std::free(resolved);
  } else if (!folder.empty() && folder[0] == '/') {
    base = folder;
  } else {
    char cwd[4096];
    base = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + folder : folder;
  }
  return (base == "/" ? std::string() : base) + "/" + name;
}

bool LowerEndsWith(const std::string& text, const char* end) {
  const std::size_t n = std::strlen(end);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != end[i]) return false;
  return true;
}

// The file of the run that the season table would replace: a job log, its
// XML, one of its shapefiles (JOB*.shp and their .shx, .dbf, .prj, .cpg) or
// its PDF; "" when none. The same file by device and inode when the table
// exists, otherwise by path.
std::string SeasonTableClash(const JobsRequest& request, const std::vector<std::string>& jobs) {
  const std::string& table = request.seasonCsv;
  struct stat tableStat;
  const bool exists = ::stat(table.c_str(), &tableStat) == 0;
  std::vector<std::string> tableNames = {AbsolutePath(table)};
  if (exists) {
    if (char* resolved = ::realpath(table.c_str(), nullptr)) {
      tableNames.push_back(resolved);
      std::free(resolved);
    }
  }
  auto same = [&](const std::string& path) {
    struct stat st;
    if (exists && ::stat(path.c_str(), &st) == 0 && st.st_dev == tableStat.st_dev && st.st_ino == tableStat.st_ino)
      return true;
    const std::string absolute = AbsolutePath(path);
    return std::find(tableNames.begin(), tableNames.end(), absolute) != tableNames.end();
  };
  for (const std::string& job : jobs) {
    if (same(job)) return job;
    if (!EndsWithJobLogExtension(job)) continue;
    if (request.xml && same(KFX_ReplaceExtension(job, ".xml"))) return KFX_ReplaceExtension(job, ".xml");
    const auto pdf = thePdfPaths.find(job);
    if (pdf != thePdfPaths.end() && !pdf->second.empty() && same(pdf->second)) return pdf->second;
    if (request.shape) {
      const std::string stem = AbsolutePath(job.substr(0, job.size() - 5));
      for (const std::string& name : tableNames) {
        if (name.compare(0, stem.size(), stem) != 0 || name.find('/', stem.size()) != std::string::npos) continue;
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
          if (LowerEndsWith(name, extension)) return KFX_ReplaceExtension(job, "*") + extension;
      }
    }
  }
  return std::string();
}

}  // namespace

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

std::vector<std::string> CollectJobLogs(const std::vector<std::string>& inputs,
                                        std::vector<std::string>& emptyFolders, std::vector<std::string>* names) {
  std::vector<std::string> jobs;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      jobs.push_back(input);
      if (names) names->push_back(FileNameOf(input));
      continue;
    }
    std::vector<std::string> found;
    FindJobLogs(input, found);
    if (found.empty()) emptyFolders.push_back(input);
    std::sort(found.begin(), found.end());
    const std::size_t prefix = input.empty() || input.back() == '/' ? input.size() : input.size() + 1;
    for (const std::string& job : found) {
      jobs.push_back(job);
      if (names) names->push_back(job.substr(prefix));
    }
  }
  return jobs;
}

std::vector<std::string> PdfPathsFor(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  std::set<std::string> taken;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    std::string path = prefix + KFX_ReplaceExtension(name, ".pdf");
    paths.push_back(taken.insert(path).second ? path : std::string());
  }
  return paths;
}

int RunJobs(const JobsRequest& request) {
  std::vector<std::string> emptyFolders, names;
  const std::vector<std::string> jobs = CollectJobLogs(request.inputs, emptyFolders, &names);
  if (!request.pdfFolder.empty()) {
    const std::vector<std::string> pdfs = PdfPathsFor(request.pdfFolder, names);
    for (std::size_t i = 0; i < jobs.size(); ++i) thePdfPaths.emplace(jobs[i], pdfs[i]);
  }
  std::vector<std::string> problems;
  for (const std::string& folder : emptyFolders)
    problems.push_back(Utf8Id(IDS_NO_JOB_LOGS_FOUND, folder));
  // Refused before any work: a season table that would replace a job log
  // of the run or a file the run writes.
  if (!request.seasonCsv.empty()) {
    const std::string clash = SeasonTableClash(request, jobs);
    if (!clash.empty()) {
      const std::string line = VisibleText(Utf8Id(IDS_SEASON_CSV_CLASHES, request.seasonCsv, clash)) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      return 1;
    }
  }
  // Another run (a slice of the same season, say) may make the folder in
  // the same moment: a folder that is there then is as good.
  if (!request.pdfFolder.empty() && !IsFolder(request.pdfFolder) && ::mkdir(request.pdfFolder.c_str(), 0777) != 0 &&
      !(errno == EEXIST && IsFolder(request.pdfFolder))) {
    const std::string line =
        VisibleText(Utf8Id(IDS_FOLDER_NOT_MADE, request.pdfFolder, std::strerror(errno))) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
  }
  const bool folderGiven = std::any_of(request.inputs.begin(), request.inputs.end(), IsFolder);
  if (jobs.size() == 1 && !folderGiven) return RunSingle(jobs[0], request);
  if (jobs.empty()) {
    std::string report;
    for (const std::string& problem : problems) report += VisibleText(problem) + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    return 1;
  }
  return RunMany(jobs, problems, request);
}
