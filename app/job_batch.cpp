#include "app/job_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// The desktop program beside the program the user runs.
std::string DesktopProgram() {
  const std::string program = KFX_ProgramPath();
  return KFX_DesktopProgramPathFor(program.empty() ? std::string("FdatViewer") : program);
}

// Runs the desktop program's --pdf OUTPUT JOB; its standard error comes back
// in `messages`. True when it wrote the PDF.
bool RunPdf(const std::string& output, const std::string& job, std::string& messages) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const std::string program = DesktopProgram();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    const char* argv[] = {program.c_str(), "--pdf", output.c_str(), job.c_str(), nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv));
    const std::string text = std::string("FdatViewer: ") + program + ": " + std::strerror(errno) + "\n";
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {}
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (;;) {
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
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && IsFile(output);
}

std::string PdfPathFor(const std::string& folder, const std::string& job) {
  const std::string name = KFX_ReplaceExtension(FileNameOf(job), ".pdf");
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// One job log, as the one-job commands run it: messages through the program
// services (the caller decides where they go), the PDF program's messages
// into `pdfMessages`.
void RunOneJob(const std::string& job, const JobsRequest& request, JobOutcome& outcome, std::string& pdfMessages) {
  if (!EndsWithJobLogExtension(job)) {
    // The same fixed caption and text as the one-job commands.
    ShowError("Incorrect file type", "Error !?!");
    outcome.ok = false;
    return;
  }
  if (request.xml || request.shape || request.summary || !request.seasonCsv.empty()) {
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
    if (request.summary || !request.seasonCsv.empty()) {
      JobSummary summary;
      const KFX_Status status = SummarizeDocument(document, job, summary);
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
    const std::string output = PdfPathFor(request.pdfFolder, job);
    std::string messages;
    if (!RunPdf(output, job, messages)) {
      outcome.ok = false;
      if (messages.empty()) messages = Utf8Id(IDS_JOB_PDF_NOT_WRITTEN, output) + "\n";
    }
    pdfMessages += messages;
  }
}

// ---- the child's report through its pipe ----------------------------------
// Each part: a letter, its length in decimal, a line break, its bytes.

void AppendPart(std::string& out, char kind, const std::string& bytes) {
  out += kind;
  out += std::to_string(bytes.size());
  out += '\n';
  out += bytes;
}

std::string Encode(const JobOutcome& outcome) {
  std::string out;
  AppendPart(out, 'K', outcome.ok ? "1" : "0");
  for (const std::string& reason : outcome.reasons) AppendPart(out, 'R', reason);
  AppendPart(out, 'S', outcome.summary);
  AppendPart(out, 'C', outcome.season);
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
      Write(line + "\n");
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
                                    Clock(elapsed), left, FileNameOf(current_));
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

struct Child {
  pid_t pid = -1;
  int fd = -1;
  std::size_t index = 0;
  double started = 0;
  std::string data;
};

Child StartChild(const std::string& job, std::size_t index, const JobsRequest& request) {
  Child child;
  child.index = index;
  child.started = Now();
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return child;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return child;
  }
  if (pid == 0) {
    // A group of its own, so that stopping the run stops the desktop program
    // a PDF runs in as well.
    ::setpgid(0, 0);
    SetStopHandlers(false);
    ::close(pipeEnds[0]);
    KFX_RecordingMessageBox recorder;
    theProgramServices.SetMessageBoxHandler(&recorder);
    JobOutcome outcome;
    std::string pdfMessages;
    RunOneJob(job, request, outcome, pdfMessages);
    outcome.reasons = ReasonsOf(recorder.messages, pdfMessages);
    if (!outcome.ok && outcome.reasons.empty())
      outcome.reasons.push_back(KFX_Windows1252ToUtf8(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT)));
    const std::string data = Encode(outcome);
    for (std::size_t at = 0; at < data.size();) {
      const ssize_t n = ::write(pipeEnds[1], data.data() + at, data.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(outcome.ok ? 0 : 1);
  }
  ::setpgid(pid, pid);
  ::close(pipeEnds[1]);
  child.pid = pid;
  child.fd = pipeEnds[0];
  return child;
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
  RunOneJob(job, request, outcome, pdfMessages);
  WriteOut(SummaryHeader(request));
  WriteOut(outcome.summary);
  std::fflush(stdout);
  if (!pdfMessages.empty()) std::fwrite(pdfMessages.data(), 1, pdfMessages.size(), stderr);
  const bool season = WriteSeason(request, {outcome});
  return outcome.ok && season ? 0 : 1;
}

int RunMany(const std::vector<std::string>& jobs, const std::vector<std::string>& problems,
            const JobsRequest& request) {
  const std::size_t parallel = static_cast<std::size_t>(request.parallel > 0 ? request.parallel : UsableCores());
  std::vector<JobOutcome> outcomes(jobs.size());
  std::vector<bool> ended(jobs.size(), false);
  std::vector<Child> running;
  Progress progress(jobs.size());
  std::size_t next = 0, done = 0, written = 0;
  theStopSignal = 0;
  SetStopHandlers(true);
  WriteOut(SummaryHeader(request));
  std::fflush(stdout);

  auto end = [&](Child& child) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
    JobOutcome& outcome = outcomes[child.index];
    if (!Decode(child.data, outcome)) {
      outcome = JobOutcome();
      outcome.ok = false;
      outcome.reasons.push_back(
          WIFSIGNALED(status)
              ? KFX_Windows1252ToUtf8(KFX_FormatStringId(IDS_JOB_PROCESS_ENDED, std::to_string(WTERMSIG(status)).c_str()))
              : KFX_Windows1252ToUtf8(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT)));
    }
    ended[child.index] = true;
    progress.Ended(++done, jobs[child.index], outcome, Now() - child.started);
    // Summaries in job order, whatever order the jobs end in.
    while (written < jobs.size() && ended[written]) {
      if (request.summary && request.format == JobsRequest::Format::Table && written > 0 &&
          !outcomes[written].summary.empty())
        WriteOut("\n");
      WriteOut(outcomes[written++].summary);
    }
    std::fflush(stdout);
  };

  while ((next < jobs.size() || !running.empty()) && !theStopSignal) {
    while (running.size() < parallel && next < jobs.size() && !theStopSignal) {
      Child child = StartChild(jobs[next], next, request);
      progress.Started(jobs[next]);
      ++next;
      if (child.pid < 0) {
        JobOutcome failed;
        failed.ok = false;
        failed.reasons.push_back(std::strerror(errno));
        outcomes[child.index] = failed;
        ended[child.index] = true;
        progress.Ended(++done, jobs[child.index], failed, 0);
        continue;
      }
      running.push_back(std::move(child));
    }
    if (running.empty()) continue;
    std::vector<pollfd> fds;
    for (const Child& child : running) fds.push_back({child.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), 250);
    progress.Tick();
    if (ready <= 0) continue;
    for (std::size_t i = running.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = ::read(running[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        running[i].data.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      ::close(running[i].fd);
      Child child = std::move(running[i]);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      end(child);
    }
  }

  if (theStopSignal) {
    const int signal = theStopSignal;
    for (const Child& child : running) ::kill(-child.pid, SIGTERM);
    for (Child& child : running) {
      ::close(child.fd);
      int status = 0;
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
    }
    progress.Finish();
    std::fflush(stdout);
    const std::string line = Utf8Id(IDS_JOBS_CANCELLED, std::to_string(done), std::to_string(jobs.size())) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    SetStopHandlers(false);
    return 128 + signal;
  }
  SetStopHandlers(false);
  progress.Finish();

  std::size_t failed = 0;
  for (const JobOutcome& outcome : outcomes) failed += outcome.ok ? 0 : 1;
  const bool season = WriteSeason(request, outcomes);
  std::string report = Utf8Id(IDS_JOBS_SUMMARY, std::to_string(jobs.size()), std::to_string(jobs.size() - failed),
                              std::to_string(failed)) +
                       "\n";
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (outcomes[i].ok) continue;
    std::string reasons;
    for (const std::string& reason : outcomes[i].reasons) reasons += (reasons.empty() ? "" : "; ") + reason;
    report += "  " + jobs[i] + ": " + reasons + "\n";
  }
  for (const std::string& problem : problems) report += "  " + problem + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  return failed == 0 && problems.empty() && season ? 0 : 1;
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
                                        std::vector<std::string>& emptyFolders) {
  std::vector<std::string> jobs;
  for (const std::string& input : inputs) {
    if (!IsFolder(input)) {
      jobs.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    FindJobLogs(input, found);
    if (found.empty()) emptyFolders.push_back(input);
    std::sort(found.begin(), found.end());
    jobs.insert(jobs.end(), found.begin(), found.end());
  }
  return jobs;
}

int RunJobs(const JobsRequest& request) {
  std::vector<std::string> emptyFolders;
  const std::vector<std::string> jobs = CollectJobLogs(request.inputs, emptyFolders);
  std::vector<std::string> problems;
  for (const std::string& folder : emptyFolders)
    problems.push_back(Utf8Id(IDS_NO_JOB_LOGS_FOUND, folder));
  if (!request.pdfFolder.empty() && !IsFolder(request.pdfFolder)) ::mkdir(request.pdfFolder.c_str(), 0777);
  const bool folderGiven = std::any_of(request.inputs.begin(), request.inputs.end(), IsFolder);
  if (jobs.size() == 1 && !folderGiven) return RunSingle(jobs[0], request);
  if (jobs.empty()) {
    std::string report;
    for (const std::string& problem : problems) report += problem + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    return 1;
  }
  return RunMany(jobs, problems, request);
}
