/*
 * Brings the program up and down and routes its debug lines and error reports.
 * SetApplicationPointer comes first, because Start refuses to run without it; Start reads the
 * settings before it opens the log and writes the banner. DebugPrintf feeds DebugPrint, which
 * passes a line to the socket, the log file and an observer, while error reports enter through the
 * sink installed by the constructor and arrive in ReportError. debugMode_ gates the debug lines
 * and the socket, but a Critical report ends the process either way.
 */
#include "core/program_services.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/c_number.h"
#include "core/general_string.h"
#include "core/task_tracker.h"
#include "platform/application.h"
#include "platform/message_post.h"
#include "platform/program_paths.h"

// Constructed during static initialisation, so KFX_ProgramSwitchboard(), which the initialiser of
// senderId_ calls, must already work at that stage.
KFX_ProgramServices theProgramServices;

namespace {
constexpr const char kModule[] = "KFX_ProgramServices";

// One lock for every send on the debug socket, so texts from different
// threads never interleave.
std::mutex& SocketLock() {
  // A function-local static is built on first use, so the lock is ready however early a send
  // happens.
  static std::mutex lock;
  return lock;
}
}  // namespace

// The sink goes in once every member exists and out before any goes.
KFX_ProgramServices::KFX_ProgramServices() {
  // The lambda keeps this object's address, which stays valid because the class cannot be copied
  // or moved.
  previousSink_ = KFX_SetErrorSink([this](const KFX_Error& error) { ReportError(error); });
}

KFX_ProgramServices::~KFX_ProgramServices() {
  KFX_SetErrorSink(std::move(previousSink_));
  // The target is cleared only while it is still this window; one set by other code since then
  // stays.
  if (mainWindow_ && KFX_MessageWindow() == mainWindow_) KFX_SetMessageWindow(nullptr);
  programTimer_.reset();
  if (logFile_) std::fclose(logFile_);
  // DebugPrint and ReportError test this pointer, so null keeps them off the closed stream.
  logFile_ = nullptr;
  socket_.Close();
}

// Both checks run before any member is written. Start later depends on application_ and
// logFileName_ from here.
void KFX_ProgramServices::SetApplicationPointer(KFX_Application* application) {
  if (!application) {
    KFX_Error("Null Input", Critical, kModule, __LINE__, "SetApplicationPointer(class CWinApp* aAppPtr)").Report();
    return;
  }
  if (!application->MainWindow()) {
    KFX_Error("PRG Service Init", Critical, kModule, __LINE__, "Only Dialog Based Applications are supported")
        .Report();
    return;
  }
  application_ = application;
  mainWindow_ = application->MainWindow();
  KFX_SetMessageWindow(mainWindow_);
  executablePath_ = KFX_ExecutablePath();
  iniFileName_ = config_.GetFileName();
  logFileName_ = KFX_ProgramFilePath(".log");
  applicationName_ = application->Name();
  commandLine_ = application->CommandLine();
}

void KFX_ProgramServices::Start() {
  KFX_Message startMessage("ProgramServices", "ProgramStart");
  if (!application_) {
    KFX_Error("PRG Service Init", Critical, kModule, __LINE__, "Must Call SetApplicationPointer() before Start()")
        .Report();
    return;
  }
  // Must precede the banner: it sets debugMode_ and debugLogFile_ and connects the socket that the
  // banner lines go to.
  ReadConfig();
  if (debugMode_) {
    // The logFile_ test keeps a second Start from opening another stream over the first.
    if (debugLogFile_ && !logFile_) {
      // Appended to, never through a link.
      const int fd = ::open(logFileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
      // On success the stream owns the descriptor and fclose releases it. If fdopen fails, the
      // descriptor is closed by hand, logFile_ stays null and debug lines go on without a file.
      if (fd >= 0 && !(logFile_ = ::fdopen(fd, "a"))) ::close(fd);
    }
    const std::string stars(75, '*');
    DebugPrint(" ");
    DebugPrint(" ");
    DebugPrint(stars.c_str());
    DebugPrint("Program Services Startup: Debug Active");
    struct utsname uts;
    if (::uname(&uts) == 0) {
      DebugPrintf("OS Version:        %s", uts.release);
      DebugPrintf("OS:                %s %s", uts.sysname, uts.machine);
      DebugPrintf("OS Info:           %s", uts.version);
    }
    DebugPrintf("Application Name:  %s", applicationName_.c_str());
    DebugPrintf("CMD Line Parms:    %s", commandLine_.c_str());
    DebugPrintf("EXE File Name:     %s", executablePath_.c_str());
    DebugPrintf("INI File Name:     %s", iniFileName_.c_str());
    DebugPrintf("Debug File Name:   %s", logFileName_.c_str());
    DebugPrint(stars.c_str());
    DebugPrint(" ");
  }
  // Set before the hooks and the message, so IsStarted() is already true for whoever reacts to
  // them.
  started_ = true;
  for (auto* ext : extensions_) ext->Started();
  startMessage.destination = senderId_;
  startMessage.SendThrough(GetSwitchboard());
}

// A second call replaces the timer; the new one is built before the assignment destroys the old.
void KFX_ProgramServices::StartTimer(uint32_t periodMs) {
  programTimer_ = std::make_unique<KFX_Timer>("ProgramTimer");
  programTimer_->Start(periodMs, false);
}

// Receivers get "ProgramStop" before the extensions are stopped, the reverse of the order in
// Start. The log is flushed but stays open until the destructor, so debug lines after Stop are
// still written.
void KFX_ProgramServices::Stop() {
  KFX_Message stopMessage("ProgramServices", "ProgramStop");
  if (programTimer_) programTimer_->Stop();
  stopMessage.destination = senderId_;
  stopMessage.SendThrough(GetSwitchboard());
  for (auto* ext : extensions_) ext->Stopping();
  started_ = false;
  if (logFile_) std::fflush(logFile_);
}

void KFX_ProgramServices::ReadConfig() {
  debugMode_ = config_.GetBool("ProgramServices.DebugMode", false, true);
  debugLogFile_ = config_.GetBool("ProgramServices.DebugLogFile", false, true);
  TheDebugTaskTracker().ReadConfig(config_, "ProgramServices.Profiler");
  for (auto* ext : extensions_) ext->ReadConfigBeforeSocket(config_);
  if (config_.GetBool("ProgramServices.UseDebugSocket", true, true)) {
    std::string address = config_.GetString("ProgramServices.DebugSocketAddress", "127.0.0.1", true);
    // Keeps the first 15 characters, the length of the longest dotted IPv4 address, such as
    // 255.255.255.255.
    if (address.size() > 15) address.resize(15);
    int port = config_.GetInt("ProgramServices.DebugSocketPort", 4000, true);
    // Whoever listens at the port reads paths and error texts: the socket is
    // for a user who asked for debug output.
    if (debugMode_) {
      // The result can be ignored, since SendToSocket checks the connection before sending.
      ConnectDebugSocket(address.c_str(), port);
    } else {
      // Matters when settings are read again: a connection made earlier in debug mode is dropped.
      CloseDebugSocket();
    }
  } else {
    CloseDebugSocket();
  }
  formats_.ReadConfig(config_);
  for (auto* ext : extensions_) ext->ReadConfigAfterSocket(config_);
}

// Shares the lock with SendToSocket, so a connection is not replaced in the middle of a send. The
// mutex is not recursive: code running under it must not print or report through this object on
// the same thread.
bool KFX_ProgramServices::ConnectDebugSocket(const char* address, int port) {
  std::lock_guard<std::mutex> guard(SocketLock());
  return socket_.Connect(address, port);
}

void KFX_ProgramServices::CloseDebugSocket() {
  std::lock_guard<std::mutex> guard(SocketLock());
  socket_.Close();
}

void KFX_ProgramServices::SendToSocket(const char* text) {
  // Nothing goes out while debug output is off, error texts included.
  if (!debugMode_ || !socket_.IsConnected()) return;
  std::string line(text);
  std::size_t n = line.size();
  // Text already ending in CR LF goes out unchanged, so "abc" and "abc\r\n" both send five bytes.
  if (!(n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n')) line += "\r\n";
  std::lock_guard<std::mutex> guard(SocketLock());
  socket_.SendAll(line.data(), line.size(), 10);
}

void KFX_ProgramServices::DebugPrint(const char* text, bool visibleControls) {
  if (!debugMode_ || !text) return;
  char line[1000];
  if (visibleControls) {
    // The two helpers take source and destination in opposite order. Here the size limit applies
    // to the expanded text, where one bell character takes the six of <BELL>.
    KFX_MakePrintable(line, text, sizeof line);
  } else {
    KFX_SafeCopy(text, line, sizeof line);
  }
  SendToSocket(line);
  if (logFile_) {
    std::fprintf(logFile_, "%s\n", line);  // one call: lines from threads never mix
  }
  // The observer gets the cut or expanded line, even with no socket or log open. It points into
  // this call's stack buffer, so an observer that keeps the text must copy it.
  if (debugObserver_) debugObserver_(line);
}

// Formats into 1024 bytes, after which DebugPrint cuts the line to 999 characters.
void KFX_ProgramServices::DebugPrintf(const char* format, ...) {
  if (!debugMode_ || !format) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  KFX_VFormat(buf, sizeof buf, format, args);
  va_end(args);
  DebugPrint(buf, false);
}

void KFX_ProgramServices::ReportError(KFX_Error error) {
  // Runs before the switch because the Critical case does not return.
  if (observer_) observer_(error);
  char text[1024];
  error.FormatText(text, sizeof text);
  switch (error.Severity()) {
    case Informative:
      // Needs no debug mode test of its own, as SendToSocket makes it.
      SendToSocket(text);
      break;
    case UserInformative:
      SendToSocket(text);
      ShowMessage(text, "Error", KFX_MessageIcon::Information);
      break;
    case NonCritical:
      // Tested here because the message box, unlike the socket, has no debug mode check.
      if (debugMode_) {
        SendToSocket(text);
        ShowMessage(text, "Error", KFX_MessageIcon::Warning);
      }
      break;
    case Critical:
      ShowMessage(text, "Error", KFX_MessageIcon::Error);
      if (logFile_) std::fflush(logFile_);
      // _Exit skips destructors, atexit handlers and stream flushing, so buffered output would be
      // lost without this. A POSIX parent sees the status -1 as 255.
      std::fflush(nullptr);
      std::_Exit(-1);
    default:
      break;
  }
}

void KFX_ProgramServices::ShowMessage(const char* text, const char* caption, KFX_MessageIcon icon) {
  // messageBox_ is never null: it starts at stderrBox_, and SetMessageBoxHandler turns null back
  // into that.
  messageBox_->Show(text, caption, icon);
}

KFX_MessageBoxHandler* KFX_ProgramServices::SetMessageBoxHandler(KFX_MessageBoxHandler* handler) {
  KFX_MessageBoxHandler* old = messageBox_;
  messageBox_ = handler ? handler : &stderrBox_;
  return old;
}

// Null and repeated pointers are ignored, so an extension's hooks run once per event, in the order
// of registration. Hooks must not add or remove extensions, because the loops calling them iterate
// over this same vector.
void KFX_ProgramServices::AddExtension(KFX_ServiceExtension* extension) {
  if (extension && std::find(extensions_.begin(), extensions_.end(), extension) == extensions_.end())
    extensions_.push_back(extension);
}

void KFX_ProgramServices::RemoveExtension(KFX_ServiceExtension* extension) {
  extensions_.erase(std::remove(extensions_.begin(), extensions_.end(), extension), extensions_.end());
}
