// The debug socket is for a user who turned debug output on: any local user
// can listen at its port and would read the paths and error texts sent there.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/program_services.h"
#include "platform/application.h"
#include "tests/support/test_support.h"

using fdattest::TempDir;

namespace {

// A loopback listener that can tell, without waiting, whether anybody
// connected: a connect to it returns once the connection waits in its queue.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 4);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  int port() const { return port_; }
  bool Connected() {
    if (peer_ < 0) peer_ = ::accept4(fd_, nullptr, nullptr, 0);
    return peer_ >= 0;
  }
  // Reads until `bytes` bytes have arrived or the sender closed.
  std::string Receive(std::size_t bytes) {
    std::string out;
    if (!Connected()) return out;
    char buf[512];
    while (out.size() < bytes) {
      ssize_t n = ::recv(peer_, buf, std::min(sizeof buf, bytes - out.size()), 0);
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

TEST(DebugSocketUseTest, TheSocketIsConnectedOnlyForDebugOutput) {
  struct Case {
    const char* name;
    bool debugMode;
    bool useSocket;
    bool connects;
  } cases[] = {
      {"debug output off, the socket setting on (the defaults)", false, true, false},
      {"debug output on", true, true, true},
      {"debug output on, the socket setting off", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Listener listener;
    KFX_RecordingMessageBox box;
    {
      KFX_ProgramServices services;
      services.SetMessageBoxHandler(&box);
      KFX_ConfigFile& config = services.GetConfigFile();
      config.SetFileName(dir.file("x.ini").c_str());
      config.SetBool("ProgramServices.DebugMode", c.debugMode);
      config.SetBool("ProgramServices.UseDebugSocket", c.useSocket);
      config.SetInt("ProgramServices.DebugSocketPort", listener.port());
      KFX_ConsoleApplication app("FdatViewer", "/secret/job.fdat");
      services.SetApplicationPointer(&app);
      services.Start();
      EXPECT_EQ(services.IsDebugSocketConnected(), c.connects);
      EXPECT_EQ(listener.Connected(), c.connects);
      services.ReportError(KFX_Error("Open", UserInformative, "Doc", 1, "/secret/job.fdat"));
      services.Stop();
    }
    // The message shows either way.
    ASSERT_EQ(box.messages.size(), 1u);
    if (c.connects) {
      // The banner, then the error text; the socket closed with the services.
      const std::string received = listener.Receive(1 << 20);
      EXPECT_NE(received.find("Program Services Startup: Debug Active\r\n"), std::string::npos);
      EXPECT_NE(received.find("--Description: /secret/job.fdat\r\n"), std::string::npos);
    }
  }
}

TEST(DebugSocketUseTest, NothingIsSentWhileDebugOutputIsOff) {
  Listener listener;
  KFX_RecordingMessageBox box;
  KFX_ProgramServices services;
  services.SetMessageBoxHandler(&box);
  ASSERT_TRUE(services.ConnectDebugSocket("127.0.0.1", listener.port()));
  services.SetDebugMode(false);
  for (int severity : {Informative, UserInformative, NonCritical})
    services.ReportError(KFX_Error("Op", severity, "Module", 3, "/home/a/private.fdat"));
  services.DebugPrint("hidden");
  EXPECT_EQ(box.messages.size(), 1u);
  services.SetDebugMode(true);
  services.DebugPrint("first line in debug mode");
  EXPECT_EQ(listener.Receive(26), "first line in debug mode\r\n");
}

}  // namespace
