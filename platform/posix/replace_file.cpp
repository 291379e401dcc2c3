/*
 * Builds a file's new contents under no name, or a temporary one, and renames them over the final
 * name. Open, writing through the descriptor and Commit follow in that order; Discard, which the
 * destructor also calls, ends the work at any point. The open descriptor and the temporary name
 * are the state these steps share. The pid that TemporaryName puts in a name is what LeftoverPid
 * later reads back, so the two formats must change together. A lock file class and a function that
 * sets damaged files aside stand beside this.
 */
#include "platform/posix/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/write_all.h"

namespace {

// The result can always be opened as a folder: "a.txt" gives "." and "/a.txt" gives "/".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// "<final>.<pid>-<random>.part": the process that wrote it can be told from
// the name, nobody can guess it beforehand.
std::string TemporaryName(const std::string& finalPath) {
  unsigned char bytes[8];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy source: the clock's nanoseconds still make a name nobody
    // can plant ahead for every try, as creation is exclusive.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(now.tv_sec);
    std::memcpy(bytes, &mix, sizeof bytes);
  }
  // Two digits for each byte and one terminator; each snprintf's own terminator is overwritten by
  // the next pair.
  char hex[sizeof bytes * 2 + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return finalPath + "." + std::to_string(::getpid()) + "-" + hex + ".part";
}

// The pid of a leftover temporary name of `base` ("<base>.<pid>.part" as
// earlier versions wrote them, or "<base>.<pid>-<hex>.part"); 0 when the
// name is not one.
pid_t LeftoverPid(const char* entry, const std::string& base) {
  const std::size_t length = std::strlen(entry);
  // The 7 is the shortest tail after the base: a dot, one digit and ".part".
  if (length < base.size() + 7 || std::strncmp(entry, base.data(), base.size()) != 0 || entry[base.size()] != '.')
    return 0;
  if (std::strcmp(entry + length - 5, ".part") != 0) return 0;
  const char* p = entry + base.size() + 1;
  const char* end = entry + length - 5;
  // The loop stops taking digits at 100000000, so the number has at most nine digits and fits
  // pid_t; a digit left over then fails the '-' test below.
  long pid = 0;
  const char* digits = p;
  while (p < end && *p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
  // Zero must not pass as a process: kill() would take it for the caller's process group.
  if (p == digits || pid <= 0) return 0;
  if (p < end) {
    if (*p++ != '-' || p == end) return 0;
    // Letters and digits (this program writes hex, the installer mktemp's).
    for (; p < end; ++p)
      if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes the temporary files of `finalPath` that processes of this user
// left when they were killed.
void RemoveLeftovers(const std::string& finalPath) {
  const std::string base = NameOf(finalPath);
  KFX_RemoveLeftoversOfDeadProcesses(FolderOf(finalPath), [&base](const char* entry) { return LeftoverPid(entry, base); });
}

// A rename lasts through a power loss only once its folder is flushed too. Failure is ignored, as
// the rename has already happened.
void SyncFolder(const std::string& path) {
  const int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  ::fsync(dirFd);
  ::close(dirFd);
}

}  // namespace

void KFX_RemoveLeftoversOfDeadProcesses(const std::string& folder, const std::function<pid_t(const char*)>& pidOf,
                                        bool folders) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  // On success the stream owns dirFd and closedir closes it; only on failure is it closed by hand.
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  const uid_t self = ::geteuid();
  while (dirent* entry = ::readdir(dir)) {
    const pid_t pid = pidOf(entry->d_name);
    // Another object in this process may still be writing a temporary file of the same name
    // pattern.
    if (pid == 0 || pid == ::getpid()) continue;
    struct stat st;
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if ((folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != self) continue;
    // Signal 0 only tests for the process. ESRCH alone proves it gone; EPERM, for one, means it
    // runs under another user.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (!folders) {
      ::unlinkat(dirFd, entry->d_name, 0);
      continue;
    }
    // Opened without following a link, in case the entry was exchanged after fstatat looked at it.
    const int leftFd = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (leftFd < 0) continue;
    if (DIR* left = ::fdopendir(leftFd)) {
      // Goes one level deep: a subfolder is not removed by unlinkat without flags, and the folder
      // holding it then stays as well.
      while (dirent* file = ::readdir(left)) {
        if (std::strcmp(file->d_name, ".") == 0 || std::strcmp(file->d_name, "..") == 0) continue;
        ::unlinkat(leftFd, file->d_name, 0);
      }
      ::closedir(left);
    } else {
      ::close(leftFd);
    }
    ::unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
  }
  ::closedir(dir);
}

KFX_ReplaceFile::~KFX_ReplaceFile() { Discard(); }

KFX_ReplaceFile::KFX_ReplaceFile(KFX_ReplaceFile&& other) noexcept
    : fd_(other.fd_), finalPath_(std::move(other.finalPath_)), namedTemp_(std::move(other.namedTemp_)) {
  // The source must give up both, or its destructor would close the descriptor and unlink the
  // temporary file now owned here.
  other.fd_ = -1;
  other.namedTemp_.clear();
}

KFX_ReplaceFile& KFX_ReplaceFile::operator=(KFX_ReplaceFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = other.fd_;
    finalPath_ = std::move(other.finalPath_);
    namedTemp_ = std::move(other.namedTemp_);
    other.fd_ = -1;
    other.namedTemp_.clear();
  }
  return *this;
}

bool KFX_ReplaceFile::Open(const std::string& finalPath, mode_t mode) {
  Discard();
  finalPath_ = finalPath;
  if (finalPath.empty() || finalPath.back() == '/') {
    errno = EISDIR;
    return false;
  }
  struct stat st;
  // lstat sees a link itself, so a link to a folder is accepted and later replaced. A missing file
  // passes too.
  if (::lstat(finalPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // Renaming over a folder fails; over a device or a pipe it would
    // replace something that is not a file the program writes.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  RemoveLeftovers(finalPath);
  // Without O_EXCL an unnamed file may be given a name later, which Commit relies on.
  fd_ = ::open(FolderOf(finalPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd_ >= 0) return true;
  // These errors can mean that unnamed files are not supported here; others, such as a lack of
  // access, end the attempt.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  // A file system without unnamed files.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = TemporaryName(finalPath);
    // O_EXCL makes a taken name fail with EEXIST, and the loop then tries a new random one.
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      namedTemp_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

int KFX_ReplaceFile::Reopen(bool write) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  // Opening through /proc makes a separate file position, which dup() would share, and works for a
  // file without a name.
  return ::open(ProcPath(fd_).c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

bool KFX_ReplaceFile::Commit(bool sync) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // Flushed before the rename, so that a crash cannot leave the final name on contents that never
  // reached the disk.
  if (sync && ::fsync(fd_) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  std::string named = namedTemp_;
  if (named.empty()) {
    // Give the unnamed file a name of its own, then rename that over the
    // final one: a link cannot replace an existing name.
    for (int attempt = 0; attempt < 16 && named.empty(); ++attempt) {
      // The name lies in the final file's folder, so the rename stays within one file system.
      std::string name = TemporaryName(finalPath_);
      // Linking by descriptor alone can need a privilege; the /proc path is the way for ordinary
      // processes.
      int linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      if (linked != 0 && errno != EEXIST)
        linked = ::linkat(AT_FDCWD, ProcPath(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (linked == 0) {
        named = std::move(name);
      } else if (errno != EEXIST) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
      }
    }
    if (named.empty()) {
      Discard();
      errno = EEXIST;
      return false;
    }
  }
  // The object lets go of the file before closing it, so a later Discard neither closes the number
  // again nor unlinks the name.
  const int fd = fd_;
  fd_ = -1;
  namedTemp_.clear();
  // close can report a late write error, and the file is then not renamed into place.
  const bool closed = ::close(fd) == 0;
  int error = errno;
  if (closed && ::rename(named.c_str(), finalPath_.c_str()) == 0) {
    if (sync) SyncFolder(finalPath_);
    return true;
  }
  if (!closed) errno = error;
  // Holds the error of whichever step failed, close or rename, over the unlink.
  error = errno;
  ::unlink(named.c_str());
  errno = error;
  return false;
}

void KFX_ReplaceFile::Discard() {
  // errno is kept, so a caller can discard and still report the failure that led to it. Calling
  // this twice does no harm.
  const int error = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!namedTemp_.empty()) ::unlink(namedTemp_.c_str());
  namedTemp_.clear();
  errno = error;
}

bool KFX_ReplaceFileContents(const std::string& path, std::string_view data, mode_t mode) {
  KFX_ReplaceFile file;
  // On this return the destructor discards, which leaves errno as Open set it.
  if (!file.Open(path, mode)) return false;
  if (!KFX_WriteAll(file.Descriptor(), data.data(), data.size())) {
    const int error = errno;
    file.Discard();
    errno = error;
    return false;
  }
  return file.Commit();
}

KFX_FileLock::KFX_FileLock(const std::string& path, int timeoutMs) {
  const std::string lockPath = path + ".lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A lock file of another user's can still be locked through reading.
  if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return;
  }
  // Counts only the pauses: a timeout of 25 tries at 0, 10, 20 and 30 ms, and 0 tries once.
  for (int waited = 0;; waited += 10) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Set only once the lock is held, as Locked() tests nothing else.
      fd_ = fd;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= timeoutMs) break;
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  const int error = errno;
  ::close(fd);
  errno = error;
}

KFX_FileLock::~KFX_FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string KFX_KeepDamagedAside(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  // The first try has no number, later ones run from "-2" to "-999".
  for (int n = 1; n < 1000; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    // Never over another file: a link makes the name taken.
    if (::link(path.c_str(), name.c_str()) == 0) {
      ::unlink(path.c_str());
      return name;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links.
    struct stat st;
    if (errno == EPERM || errno == EOPNOTSUPP) {
      // rename would overwrite a taken name, so it is looked for first; lstat also finds a
      // dangling link.
      if (::lstat(name.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), name.c_str()) == 0) return name;
    }
    return std::string();
  }
  errno = EEXIST;
  return std::string();
}
