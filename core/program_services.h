#pragma once
// KFX_ProgramServices: the one process-wide services object, theProgramServices.
// It owns the settings store, writes debug lines to the debug log file and the
// debug socket, and receives every error report of the program (while it
// exists its ReportError is the error sink of KFX_Error::Report):
//   1 Informative      - debug socket only, in debug mode
//   2 UserInformative  - debug socket in debug mode, then a message box, always
//   3 NonCritical      - debug socket and a message box, in debug mode only
// The debug socket is connected by ReadConfig only in debug mode, and
// nothing is sent on it while debug mode is off.
//   4 Critical         - a message box, then the process ends with exit code -1
// It hands out the program's message switchboard and has a sender identifier
// of its own: Start ends by sending "ProgramStart" to that identifier, Stop begins
// by sending "ProgramStop" (receivers registered for every destination get
// both). ReadConfig configures the debug task tracker.
// Message boxes go through a replaceable handler (standard error by default).
//
// Other parts of the core library hook into start-up, settings and shutdown
// through KFX_ServiceExtension (the unit formats, the message switchboard).

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/kfx_error.h"
#include "core/message_switchboard.h"
#include "core/timer.h"
#include "core/unit_strings.h"
#include "platform/debug_socket.h"
#include "platform/message_box.h"

class KFX_Application;
class KFX_ConfigFile;

class KFX_ServiceExtension {
 public:
  virtual ~KFX_ServiceExtension() = default;
  // Reads the extension's settings; called by ReadConfig before the debug
  // socket is connected.
  virtual void ReadConfigBeforeSocket(KFX_ConfigFile& config) {}
  // Called by ReadConfig after the debug socket is connected.
  virtual void ReadConfigAfterSocket(KFX_ConfigFile& config) {}
  // Called at the end of Start.
  virtual void Started() {}
  // Called by Stop.
  virtual void Stopping() {}
};

class KFX_ProgramServices {
 public:
  KFX_ProgramServices();
  virtual ~KFX_ProgramServices();
  KFX_ProgramServices(const KFX_ProgramServices&) = delete;
  KFX_ProgramServices& operator=(const KFX_ProgramServices&) = delete;

  // Records the application and its main window. A missing application or
  // main window is a Critical error.
  void SetApplicationPointer(KFX_Application* application);
  // Reads the settings, opens the debug channels, writes the start banner
  // and sends "ProgramStart".
  void Start();
  // Stops the program timer and sends "ProgramStop".
  void Stop();
  // Starts the program timer: the message "ProgramTimer" every `periodMs`.
  void StartTimer(uint32_t periodMs);

  void ReportError(KFX_Error error);
  // One debug line (at most 999 characters) to the debug socket and the
  // debug log file; nothing unless debug mode is on. With `visibleControls`
  // control characters are written as <CR>, <LF>, <BELL> and [XX].
  void DebugPrint(const char* text, bool visibleControls = false);
  void DebugPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the settings; connects the debug socket when debug mode and the
  // socket are on, else closes it.
  void ReadConfig();
  bool ConnectDebugSocket(const char* address, int port);
  void CloseDebugSocket();
  KFX_ConfigFile& GetConfigFile() { return config_; }
  // The program's switchboard, KFX_ProgramSwitchboard().
  KFX_MessageSwitchboard& GetSwitchboard() { return KFX_ProgramSwitchboard(); }
  int32_t SenderId() const { return senderId_; }
  // The application's main window handle (opaque), null before
  // SetApplicationPointer, which also makes it the target of posted
  // messages (KFX_SetMessageWindow).
  void* MainWindow() const { return mainWindow_; }

  bool IsDebugMode() const { return debugMode_; }
  void SetDebugMode(bool on) { debugMode_ = on; }
  bool IsDebugSocketConnected() const { return socket_.IsConnected(); }
  bool IsStarted() const { return started_; }

  // Shows a message box through the installed handler.
  void ShowMessage(const char* text, const char* caption, KFX_MessageIcon icon);
  // Replaces the message box handler (not owned); nullptr restores the
  // standard error handler. Returns the previous one.
  KFX_MessageBoxHandler* SetMessageBoxHandler(KFX_MessageBoxHandler* handler);

  // Sees every error report before it is handled, whatever its severity and
  // the debug mode; for support tools and tests. Empty to remove.
  using ErrorObserver = std::function<void(const KFX_Error&)>;
  void SetErrorObserver(ErrorObserver observer) { observer_ = std::move(observer); }
  // Sees every debug line that is written (debug mode on), after it is
  // written; for support tools and tests. Empty to remove.
  using DebugObserver = std::function<void(const char* line)>;
  void SetDebugObserver(DebugObserver observer) { debugObserver_ = std::move(observer); }

  // Extensions are not owned and must outlive the services' use of them.
  void AddExtension(KFX_ServiceExtension* extension);
  void RemoveExtension(KFX_ServiceExtension* extension);

  const std::string& ApplicationName() const { return applicationName_; }
  const std::string& ExecutablePath() const { return executablePath_; }
  const std::string& IniFileName() const { return iniFileName_; }
  const std::string& DebugLogFileName() const { return logFileName_; }
  const std::string& CommandLine() const { return commandLine_; }

  // The program's default unit formats. The three angle formats read their
  // settings in ReadConfig (ProgramServices.Angle, .Latitude, .Longitude).
  KFX_AngleString& AngleFormat() { return formats_.angle; }
  KFX_AngleString& LatitudeFormat() { return formats_.latitude; }
  KFX_AngleString& LongitudeFormat() { return formats_.longitude; }
  KFX_DateString& DateFormat() { return formats_.date; }
  KFX_DistanceString& DistanceFormat() { return formats_.distance; }
  KFX_SpeedString& SpeedFormat() { return formats_.speed; }
  KFX_TimeString& TimeFormat() { return formats_.time; }

 private:
  void SendToSocket(const char* text);

  KFX_DebugSocket socket_;
  KFX_Application* application_ = nullptr;
  void* mainWindow_ = nullptr;
  KFX_ConfigFile config_;
  int32_t senderId_ = KFX_ProgramSwitchboard().NewSenderId();
  std::string applicationName_;
  std::string executablePath_;
  std::string iniFileName_;
  std::string logFileName_;
  std::string commandLine_;
  bool debugMode_ = true;
  bool debugLogFile_ = false;
  bool started_ = false;
  std::FILE* logFile_ = nullptr;
  KFX_StderrMessageBox stderrBox_;
  KFX_MessageBoxHandler* messageBox_ = &stderrBox_;
  ErrorObserver observer_;
  DebugObserver debugObserver_;
  std::vector<KFX_ServiceExtension*> extensions_;
  KFX_DefaultFormats formats_;
  KFX_ErrorSink previousSink_;  // restored when the services go
  std::unique_ptr<KFX_Timer> programTimer_;  // last: goes first
};

extern KFX_ProgramServices theProgramServices;
