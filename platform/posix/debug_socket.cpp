/*
 * Opens one blocking IPv4 TCP connection and writes bytes to it. Connect replaces whatever
 * connection was open, SendAll writes to the current one, and Close or the destructor ends it; fd_
 * carries the state between them, with -1 for none.
 */
#include "platform/debug_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/posix/write_all.h"

KFX_DebugSocket::~KFX_DebugSocket() { Close(); }

void KFX_DebugSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool KFX_DebugSocket::Connect(const char* address, int port) {
  // Comes before the argument checks, so a call refused for its address or port still ends the old
  // connection.
  Close();
  if (!address || port <= 0 || port > 65535) return false;

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  bool numeric = address[0] >= '0' && address[0] <= '9' && std::strchr(address, '.') != nullptr;
  if (numeric) {
    if (::inet_pton(AF_INET, address, &target.sin_addr) != 1) return false;
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address, nullptr, &hints, &found) != 0 || !found) return false;
    target.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

int KFX_DebugSocket::SendAll(const char* data, std::size_t size, int pauseMs) {
  if (fd_ < 0) return EBADF;
  // errno is read straight after the failed write, because the pause below may change it.
  int error = KFX_SendAll(fd_, data, size) ? 0 : errno;
  if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  return error;
}
