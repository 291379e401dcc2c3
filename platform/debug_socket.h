#pragma once
// A send-only TCP client connection for debug text lines.

#include <cstddef>

class KFX_DebugSocket {
 public:
  KFX_DebugSocket() = default;
  ~KFX_DebugSocket();
  KFX_DebugSocket(const KFX_DebugSocket&) = delete;
  KFX_DebugSocket& operator=(const KFX_DebugSocket&) = delete;

  // Closes any open connection, then connects to `address` (a dotted IPv4
  // address or a host name; the first address found is used) and `port`.
  // Returns whether the connection stands. Never reports anything.
  bool Connect(const char* address, int port);
  void Close();
  bool IsConnected() const { return fd_ >= 0; }

  // Sends all `size` bytes, then pauses `pauseMs` milliseconds. Returns 0
  // when everything went out, else the socket error code.
  int SendAll(const char* data, std::size_t size, int pauseMs);

 private:
  int fd_ = -1;
};
