/*
 * Checks how an error record becomes text, where a report goes, and what the program services do
 * when they start, print and stop. A report passes to one process-wide sink, which the services
 * fill while they exist; their observer sees the record and, depending on severity and debug mode,
 * a message box shows it. Because the sink and theProgramServices are shared by all tests here, a
 * test that swaps the sink puts the old one back. Critical reports end the process, so they run in
 * death tests. The start tests follow a fixed order: name the settings file, set the application
 * pointer, then call Start.
 */
#include "core/program_services.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;

namespace {

// The final conversion through c_str() cuts the buffer at the first null character, so the result
// has the length of the text and not the capacity. FormatText must therefore terminate what it
// writes.
std::string Text(const KFX_Error& e, std::size_t capacity = 1024) {
  std::string buf(capacity, '\0');
  e.FormatText(buf.data(), capacity);
  return buf.c_str();
}

TEST(ErrorTextTest, HasFourLinesWithTheSeverityPrefix) {
  KFX_Error e("LoadNext", NonCritical, "KFX_FDATInputFile", 42, "Header size is wrong.");
  EXPECT_EQ(Text(e),
            "NonCritical Error: LoadNext\r\n--Module: KFX_FDATInputFile\r\n--Line: 42\r\n"
            "--Description: Header size is wrong.\r\n");

  // Severities 0 and 9 match no known level and must still give a usable prefix. These records
  // have no description, so their fourth line shrinks to a bare "--" but keeps its line end.
  struct Case {
    int severity;
    const char* prefix;
  } cases[] = {{Informative, "Informative Error: "},
               {UserInformative, "User Informative Error: "},
               {Critical, "Critical Error: "},
               {0, "Unknown Error: "},
               {9, "Unknown Error: "}};
  for (const auto& c : cases) {
    EXPECT_EQ(Text(KFX_Error("N", c.severity, "M", 1)), std::string(c.prefix) + "N\r\n--Module: M\r\n--Line: 1\r\n--\r\n");
  }
}

TEST(ErrorTextTest, PiecesThatDoNotFitAreLeftOutAndLaterOnesStillTried) {
  std::string module(60, 'm');
  // The full text would need 128 characters, 68 of them for "Module: " and the 60 letters. Without
  // that piece it is 60 characters and fits in 70. The "--" and line end of the dropped piece
  // stay, so the text has four lines whichever pieces are missing.
  KFX_Error e("Op", NonCritical, module.c_str(), 7, "short");
  // Room for everything but the module piece.
  std::string text = Text(e, 70);
  EXPECT_EQ(text, "NonCritical Error: Op\r\n--\r\n--Line: 7\r\n--Description: short\r\n");

  // A description of 987 characters or more is left out even where it would fit.
  std::string longDescription(987, 'd');
  EXPECT_EQ(Text(KFX_Error("Op", Informative, "M", 1, "%s", longDescription.c_str()), 4096),
            "Informative Error: Op\r\n--Module: M\r\n--Line: 1\r\n--\r\n");
  std::string shorter(986, 'd');
  EXPECT_NE(Text(KFX_Error("Op", Informative, "M", 1, "%s", shorter.c_str()), 4096).find("Description: ddd"),
            std::string::npos);
}

TEST(ErrorRecordTest, CopiesOwnTheirDescription) {
  KFX_Error* original = new KFX_Error("Op", NonCritical, "M", 1, "value %d", 5);
  KFX_Error copy(*original);
  // The original goes before the copy is read, so a copy that merely shared the description
  // pointer would read freed memory here. The arguments are formatted at construction, which is
  // why the copy holds "value 5" and not the format string.
  delete original;
  EXPECT_STREQ(copy.Description(), "value 5");
  EXPECT_FALSE(KFX_Error("Op", NonCritical, "M", 1).HasDescription());
}

TEST(ReportErrorTest, SeverityAndDebugModeDecideWhatShows) {
  // UserInformative shows in both modes, NonCritical only in debug mode, and Informative in
  // neither. An unknown severity such as 7 shows nothing even in debug mode. The icon is compared
  // only where shows is true, so {} is a filler in the other rows.
  struct Case {
    int severity;
    bool debugMode;
    bool shows;
    KFX_MessageIcon icon;
  } cases[] = {
      {Informative, true, false, {}},
      {Informative, false, false, {}},
      {UserInformative, false, true, KFX_MessageIcon::Information},
      {UserInformative, true, true, KFX_MessageIcon::Information},
      {NonCritical, false, false, {}},
      {NonCritical, true, true, KFX_MessageIcon::Warning},
      {7, true, false, {}},
  };
  for (const auto& c : cases) {
    CapturedReports captured;
    theProgramServices.SetDebugMode(c.debugMode);
    KFX_Error("Op", c.severity, "Module", 3, "text").Report();
    // The report is recorded once in every row, including those without a message box. Showing and
    // observing are separate, so a hidden error can still be noticed by the observer.
    ASSERT_EQ(captured.reports.size(), 1u);
    ASSERT_EQ(captured.box.messages.size(), c.shows ? 1u : 0u) << c.severity << " " << c.debugMode;
    if (c.shows) {
      EXPECT_EQ(captured.box.messages[0].caption, "Error");
      EXPECT_EQ(captured.box.messages[0].icon, c.icon);
      EXPECT_EQ(captured.box.messages[0].text, Text(KFX_Error("Op", c.severity, "Module", 3, "text")));
    }
  }
}

TEST(ErrorSinkTest, ReportsGoToTheInstalledSinkAndWithoutOneToStandardError) {
  std::vector<std::string> seen;
  // The setter returns the sink it replaces, and the caller has to keep it to be able to restore
  // it. The lambda refers to the local vector, so it must be out of the sink before this test
  // returns.
  KFX_ErrorSink previous = KFX_SetErrorSink([&](const KFX_Error& e) { seen.push_back(e.Name()); });
  ASSERT_TRUE(previous);  // the program services' own
  KFX_Error("ToTheSink", NonCritical, "M", 1).Report();
  EXPECT_EQ(seen, std::vector<std::string>{"ToTheSink"});

  // With no sink installed a report is not lost: the same text that FormatText gives goes to
  // standard error.
  KFX_SetErrorSink(nullptr);
  ::testing::internal::CaptureStderr();
  KFX_Error("Unheard", NonCritical, "M", 2, "no sink").Report();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), Text(KFX_Error("Unheard", NonCritical, "M", 2, "no sink")));

  // The return value is empty because the sink being replaced was the null one set above. From
  // here on the services receive reports again, which the last two checks confirm: the capture
  // gains one and the local list stays at one.
  EXPECT_FALSE(KFX_SetErrorSink(std::move(previous)));
  CapturedReports captured;
  KFX_Error("Back", NonCritical, "M", 3).Report();
  EXPECT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(ErrorSinkTest, ServicesReceiveReportsWhileTheyExist) {
  CapturedReports captured;
  // Declared outside the block because the observer writes to it through a reference and it is
  // read after the inner services are gone.
  std::vector<std::string> local;
  {
    // A second services object takes over the reports for its lifetime. When the block ends, the
    // earlier receiver must be back, so "Local" reaches only the inner observer and "Program" only
    // the outer capture.
    KFX_ProgramServices services;
    services.SetDebugMode(false);
    services.SetErrorObserver([&](const KFX_Error& e) { local.push_back(e.Name()); });
    KFX_Error("Local", NonCritical, "M", 1).Report();
  }
  KFX_Error("Program", NonCritical, "M", 2).Report();
  EXPECT_EQ(local, std::vector<std::string>{"Local"});
  ASSERT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(captured.reports[0].name, "Program");
}

TEST(ReportErrorDeathTest, CriticalShowsTheMessageAndEndsWithMinusOne) {
  // Minus one appears as 255 because the system keeps only the low eight bits of an exit status.
  EXPECT_EXIT(KFX_Error("Op", Critical, "Module", 3, "fatal thing").Report(), ::testing::ExitedWithCode(255),
              "Critical Error: Op(.|\n|\r)*Description: fatal thing");
}

TEST(ReportErrorDeathTest, CriticalFromAWorkerThreadEndsTheProcess) {
  // If Report ended only its own thread, join would return and the process would leave with 0,
  // failing the expected code. _Exit leaves at once, without running exit handlers or static
  // destructors.
  EXPECT_EXIT(
      {
        std::thread worker([] { KFX_Error("Op", Critical, "Worker", 1, "from worker").Report(); });
        worker.join();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(255), "from worker");
}

TEST(ProgramServicesDeathTest, StartNeedsTheApplicationFirst) {
  // The parentheses are escaped because the expected message is a regular expression.
  EXPECT_EXIT(
      {
        KFX_ProgramServices services;
        services.Start();
      },
      ::testing::ExitedWithCode(255), "Must Call SetApplicationPointer\\(\\) before Start\\(\\)");
  // A null application is fatal in the setter itself, so the process ends before any Start call
  // could find it.
  EXPECT_EXIT(
      {
        KFX_ProgramServices services;
        services.SetApplicationPointer(nullptr);
      },
      ::testing::ExitedWithCode(255), "Null Input");
}

// A loopback listener that collects what the debug socket sends.
class Listener {
 public:
  // The zeroed address leaves the port at 0, which makes the system pick a free one, so a test
  // never depends on a fixed port. getsockname then tells which port it was. Once listen has run,
  // a client can connect before accept is called, so one thread can connect, send and only then
  // receive.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The length is read and written by getsockname, so it has to hold the size of the buffer on
    // entry.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 1);
  }
  // The peer exists only if Receive accepted a connection, hence the check for -1.
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  int port() const { return port_; }
  // Reads until `bytes` bytes have arrived.
  std::string Receive(std::size_t bytes) {
    // The connection is accepted on the first call and kept for later ones. Both accept and recv
    // block, so a test must have connected first and must not ask for more bytes than are sent
    // while the connection stays open.
    if (peer_ < 0) peer_ = ::accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[512];
    // TCP keeps no message borders: several lines may arrive in one read or one line in pieces.
    // The loop therefore counts bytes. The result is not cut to the requested size, so surplus
    // bytes from the last read are returned as well.
    while (out.size() < bytes) {
      ssize_t n = ::recv(peer_, buf, sizeof buf, 0);
      // A closed connection or an error ends the loop early, and the caller gets the shorter text.
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST(DebugSocketTest, SendsEachLineWithOneLineEnd) {
  Listener listener;
  KFX_ProgramServices services;
  services.SetMessageBoxHandler(nullptr);
  ASSERT_TRUE(services.ConnectDebugSocket("127.0.0.1", listener.port()));
  services.DebugPrint("first");
  // Text that already ends in a line end does not get a second one.
  services.DebugPrint("second\r\n");
  // With true as the second argument the bell character arrives spelled out as <BELL>.
  services.DebugPrint("bell\a", true);
  services.SetDebugMode(false);
  services.DebugPrint("hidden");
  services.SetDebugMode(true);
  // The three lines take 7, 8 and 12 bytes, 27 together. "hidden" was printed with debug mode off
  // and must not appear among them.
  EXPECT_EQ(listener.Receive(27), "first\r\nsecond\r\nbell<BELL>\r\n");
}

TEST(DebugSocketTest, ConnectFailsQuietlyWithoutAListener) {
  int port;
  {
    // The listener lives just long enough to obtain a port number. After the block nothing listens
    // there, so the connection is refused.
    Listener closed;
    port = closed.port();
  }
  KFX_ProgramServices services;
  EXPECT_FALSE(services.ConnectDebugSocket("127.0.0.1", port));
  // The top-level domain .invalid is reserved and never resolves, so this covers a failed name
  // lookup, while the call above covers a failed connection.
  EXPECT_FALSE(services.ConnectDebugSocket("no-such-host.invalid", 4000));
  EXPECT_FALSE(services.IsDebugSocketConnected());
}

TEST(ProgramServicesStartTest, FirstStartWritesTheDefaultSettings) {
  TempDir dir;
  KFX_ProgramServices services;
  std::string ini = dir.file("FdatViewer.ini");
  // The name is set before Start so that the settings are read from and written to the temporary
  // directory.
  services.GetConfigFile().SetFileName(ini.c_str());
  KFX_ConsoleApplication app("FdatViewer", "-x job.fdat");
  services.SetApplicationPointer(&app);
  services.Start();
  EXPECT_TRUE(services.IsStarted());
  EXPECT_FALSE(services.IsDebugMode());
  // The directory is new, so every value here is a default. The file is read before Stop, which
  // shows that Start itself writes it. Keys come in alphabetical order with one CRLF each, and a
  // new setting has to be added at its sorted place.
  EXPECT_EQ(ReadFile(ini),
            "ProgramServices.Angle.AngleString.AddSpaces=0\r\n"
            "ProgramServices.Angle.AngleString.AddUnits=1\r\n"
            "ProgramServices.Angle.AngleString.Precision=1\r\n"
            "ProgramServices.Angle.AngleString.Type=0\r\n"
            "ProgramServices.Angle.AngleString.Units=0\r\n"
            "ProgramServices.DebugLogFile=0\r\n"
            "ProgramServices.DebugMode=0\r\n"
            "ProgramServices.DebugSocketAddress=127.0.0.1\r\n"
            "ProgramServices.DebugSocketPort=4000\r\n"
            "ProgramServices.Latitude.AngleString.AddSpaces=0\r\n"
            "ProgramServices.Latitude.AngleString.AddUnits=1\r\n"
            "ProgramServices.Latitude.AngleString.Precision=1\r\n"
            "ProgramServices.Latitude.AngleString.Type=1\r\n"
            "ProgramServices.Latitude.AngleString.Units=2\r\n"
            "ProgramServices.Longitude.AngleString.AddSpaces=0\r\n"
            "ProgramServices.Longitude.AngleString.AddUnits=1\r\n"
            "ProgramServices.Longitude.AngleString.Precision=1\r\n"
            "ProgramServices.Longitude.AngleString.Type=2\r\n"
            "ProgramServices.Longitude.AngleString.Units=2\r\n"
            "ProgramServices.Profiler.Enable=0\r\n"
            "ProgramServices.UseDebugSocket=1\r\n");
  EXPECT_EQ(services.ApplicationName(), "FdatViewer");
  EXPECT_EQ(services.CommandLine(), "-x job.fdat");
  services.Stop();
}

TEST(ProgramServicesStartTest, ExtensionsHookIntoStartAndStop) {
  // Each hook appends its name, so one string checks both the order and the number of calls. The
  // recorder is declared before the services and so outlives them, since they are given only its
  // address.
  struct Recorder : KFX_ServiceExtension {
    std::string calls;
    void ReadConfigBeforeSocket(KFX_ConfigFile&) override { calls += "before,"; }
    void ReadConfigAfterSocket(KFX_ConfigFile&) override { calls += "after,"; }
    void Started() override { calls += "started,"; }
    void Stopping() override { calls += "stopping,"; }
  } recorder;
  TempDir dir;
  KFX_ProgramServices services;
  services.GetConfigFile().SetFileName(dir.file("x.ini").c_str());
  // Switching the socket off keeps the test from trying to connect. The hooks before and after the
  // socket step still run.
  services.GetConfigFile().SetBool("ProgramServices.UseDebugSocket", false);
  services.AddExtension(&recorder);
  KFX_ConsoleApplication app("x", "");
  services.SetApplicationPointer(&app);
  services.Start();
  services.Stop();
  EXPECT_EQ(recorder.calls, "before,after,started,stopping,");
}

TEST(ProgramServicesStartTest, DebugLogFileGainsTheBannerAtEveryStart) {
  TempDir dir;
  // Each call builds new services on the same settings file and ends them without calling Stop.
  // The settings go into the configuration before Start, which takes debug mode and the log file
  // from there.
  auto startOnce = [&] {
    KFX_ProgramServices services;
    services.GetConfigFile().SetFileName(dir.file("x.ini").c_str());
    KFX_ConfigFile& config = services.GetConfigFile();
    config.SetBool("ProgramServices.DebugMode", true);
    config.SetBool("ProgramServices.DebugLogFile", true);
    config.SetBool("ProgramServices.UseDebugSocket", false);
    KFX_ConsoleApplication app("Banner", "");
    services.SetApplicationPointer(&app);
    services.Start();
    services.DebugPrintf("value %d", 12);
    return services.DebugLogFileName();
  };
  std::string log = startOnce();
  // The log may already hold text from earlier runs, so the content after the first start is the
  // base and only what the second start adds is examined.
  std::string before = ReadFile(log);
  startOnce();
  std::string after = ReadFile(log);
  ASSERT_EQ(after.substr(0, before.size()), before);  // appended, never truncated
  std::string added = after.substr(before.size());
  std::string stars(75, '*');
  // Searching backwards from position 0 can match only at the very beginning, so this is a test
  // for a prefix.
  EXPECT_EQ(added.rfind(" \n \n" + stars + "\nProgram Services Startup: Debug Active\n", 0), 0u) << added;
  EXPECT_NE(added.find("\nApplication Name:  Banner\n"), std::string::npos);
  EXPECT_NE(added.find("\nINI File Name:     " + dir.file("x.ini") + "\n"), std::string::npos);
  // The first debug line follows directly after the closing stars and blank line of the banner, so
  // the banner is complete before Start returns.
  EXPECT_NE(added.find(stars + "\n \nvalue 12\n"), std::string::npos);
}

}  // namespace
