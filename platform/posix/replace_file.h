#pragma once
// Replacing a file whole: the one way every writer of the program puts a
// whole file into place.
//
// The new contents go to a file that has no name while it is written
// (O_TMPFILE in the destination's folder); Commit gives it the final name in
// one rename. Nobody can plant a link or a file where it is written, a crash
// or a kill leaves nothing behind, and until Commit the earlier file stays as
// it was. On a file system without unnamed files the contents go to a file of
// an unguessable name, created exclusively and never through a link
// ("<final>.<pid>-<random>.part"); leftovers of such files of dead processes
// of the same user are removed when the same final file is written again.
//
// A final name that is a symbolic link is replaced as a link: the file it
// points to is never written. A final name that is a folder, a device or a
// pipe is refused (EISDIR / EINVAL).
//
// Every call returns false with errno set on failure.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

class KFX_ReplaceFile {
 public:
  KFX_ReplaceFile() = default;
  ~KFX_ReplaceFile();  // an uncommitted file is dropped
  KFX_ReplaceFile(const KFX_ReplaceFile&) = delete;
  KFX_ReplaceFile& operator=(const KFX_ReplaceFile&) = delete;
  KFX_ReplaceFile(KFX_ReplaceFile&& other) noexcept;
  KFX_ReplaceFile& operator=(KFX_ReplaceFile&& other) noexcept;

  // Starts the new contents of `finalPath`, empty, open for reading and
  // writing. `mode` is the new file's access (the umask applies).
  bool Open(const std::string& finalPath, mode_t mode = 0666);
  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor of the new contents; it stays owned by this object.
  int Descriptor() const { return fd_; }
  // A new descriptor of the same file, with a file position of its own (for
  // reading, or reading and writing); the caller closes it. -1 on failure.
  int Reopen(bool write) const;
  const std::string& FinalPath() const { return finalPath_; }

  // Flushes the contents to the disk (when `sync`) and renames them into
  // place; false (the earlier file untouched, the new contents dropped) when
  // any step fails.
  bool Commit(bool sync = true);
  // Drops the new contents.
  void Discard();

 private:
  int fd_ = -1;
  std::string finalPath_;
  std::string namedTemp_;  // set when the file system has no unnamed files
};

// Writes `data` as the whole new contents of `path` (Open, write, Commit).
bool KFX_ReplaceFileContents(const std::string& path, std::string_view data, mode_t mode = 0666);

// An exclusive advisory lock (flock) on a lock file beside `path`
// ("<path>.lock"), for a read-modify-write of the file by several programs.
// The lock file is never followed through a link; it is made readable by its
// owner only. Locked() is false when the lock could not be taken within
// `timeoutMs` (errno says why): the caller decides whether to go on.
class KFX_FileLock {
 public:
  explicit KFX_FileLock(const std::string& path, int timeoutMs = 10000);
  ~KFX_FileLock();
  KFX_FileLock(const KFX_FileLock&) = delete;
  KFX_FileLock& operator=(const KFX_FileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Removes from `folder` what processes of this user left there when they
// were killed: `pidOf` gives the process that wrote an entry, by its name (0
// for an entry that is no leftover). Only regular files, or with `folders`
// only folders (with the files in them), that belong to the user and whose
// process no longer runs go; nothing is followed through a link.
void KFX_RemoveLeftoversOfDeadProcesses(const std::string& folder, const std::function<pid_t(const char*)>& pidOf,
                                        bool folders = false);

// Keeps a damaged file aside: renames `path` to "<path>.damaged-<date>"
// (with "-2", "-3"... when that name is taken) and returns the new name;
// empty (errno set) when it cannot be renamed.
std::string KFX_KeepDamagedAside(const std::string& path);
