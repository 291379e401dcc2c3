/*
 * Works out where the program runs from and where the user's files belong, using /proc/self/exe
 * and the environment. The executable's path is read anew on each call and feeds both the folder
 * and the program path. A path that cannot be found comes back empty, which a caller has to test
 * before joining anything to it.
 */
#include "platform/program_paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

std::string KFX_ExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink does not report a cut result, so one that fills the buffer is read again into a
    // buffer twice as large.
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

namespace {
constexpr char kDesktopSuffix[] = "-desktop";
}

std::string KFX_ProgramPathFor(const std::string& executable) {
  const std::size_t suffix = sizeof kDesktopSuffix - 1;
  const std::size_t slash = executable.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // "/x/viewer-desktop" gives "/x/viewer"; a file named just "-desktop" keeps its name.
  if (executable.size() > nameStart + suffix &&
      executable.compare(executable.size() - suffix, suffix, kDesktopSuffix) == 0)
    return executable.substr(0, executable.size() - suffix);
  return executable;
}

std::string KFX_DesktopProgramPathFor(const std::string& program) { return program + kDesktopSuffix; }

std::string KFX_ProgramPath() { return KFX_ProgramPathFor(KFX_ExecutablePath()); }

std::string KFX_ExecutableFolder() {
  std::string path = KFX_ExecutablePath();
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

static std::string HomeSub(const char* xdgVar, const char* fallback) {
  const char* xdg = std::getenv(xdgVar);
  // A relative value is passed over in favour of HOME.
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + fallback;
  return {};
}

std::string KFX_UserConfigFolder() { return HomeSub("XDG_CONFIG_HOME", "/.config"); }
std::string KFX_UserDataFolder() { return HomeSub("XDG_DATA_HOME", "/.local/share"); }

std::string KFX_ReplaceExtension(const std::string& path, const char* ext) {
  auto slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  auto dot = path.rfind('.');
  // A dot in a folder name or leading the file name starts no extension: "/a.b/c" and "/a/.c" get
  // `ext` appended.
  if (dot == std::string::npos || dot <= nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

bool KFX_FolderIsWritable(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // A folder that other users may write (shared media, a group share) is
  // not this user's: files there could be planted or replaced by others.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool KFX_MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // EEXIST is also given for a plain file of that name, so the end result is checked.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
