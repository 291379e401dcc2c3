#include "core/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/c_number.h"
#include "platform/files.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/write_all.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"

namespace {

constexpr const char kNotFound[] = "Not Found";

// std::tolower is undefined for negative values, so 8-bit characters are made unsigned first.
unsigned char Fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// First position from `from` on at which `needle` occurs in `hay`, compared
// without regard to case.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
  // Refusing a longer needle here keeps the unsigned subtraction below from wrapping.
  if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
  const std::size_t last = hay.size() - needle.size();
  const unsigned char first = Fold(needle[0]);
  for (std::size_t i = from; i <= last; ++i) {
    if (Fold(hay[i]) != first) continue;
    std::size_t k = 1;
    while (k < needle.size() && Fold(hay[i + k]) == Fold(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Start of the line that begins with `key` and '=' (compared without regard
// to case): at the start of the text or right after CR or LF, never inside
// another key or a value.
std::size_t FindKeyLine(std::string_view text, const char* key) {
  const std::string needle = std::string(key) + '=';
  // In "XA=1\r\nA=2" the key "A" is first found at 1, where 'X' precedes it, so the search goes on
  // and returns 6, right after the line feed.
  for (std::size_t at = FindNoCase(text, needle); at != std::string_view::npos;
       at = FindNoCase(text, needle, at + 1)) {
    if (at == 0 || IsBreak(text[at - 1])) return at;
  }
  return std::string_view::npos;
}

// Case-insensitive order of the settings file: letters folded to lower case,
// then compared by character code.
bool LessNoCase(const std::string& a, const std::string& b) {
  // "a=1" and "A=1" compare as equal, so the stable sort in Save keeps them in file order.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

// Settings are text: a zero byte or another control character than a tab
// or a line break means the file is something else or was damaged.
bool IsText(std::string_view bytes) {
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
    if (u == 0x7f) return false;
  }
  return true;
}

std::string IntText(int value) { return KFX_Format("%d", value); }

std::string DoubleText(double value) {
  std::string text = KFX_Format("%.30lf", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

std::string& DamagedCopy() {
  static std::string path;
  return path;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  // The slash is kept so that the result can be compared with KFX_ExecutableFolder and joined to a
  // file name.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

std::string KFX_WritableProgramFolder() {
  std::string folder = KFX_ExecutableFolder();
  if (KFX_FolderIsWritable(folder)) return folder;
  std::string config = KFX_UserConfigFolder();
  if (config.empty()) return folder;
  return config + "/" + kfx_identity::kConfigFolder + "/";
}

std::string KFX_ProgramFilePath(const char* extension) {
  std::string exe = KFX_ProgramPath();
  if (exe.empty()) exe = kfx_identity::kApplication;
  std::string name = KFX_ReplaceExtension(exe.substr(exe.rfind('/') + 1), extension);
  return KFX_WritableProgramFolder() + name;
}

KFX_ConfigFile::KFX_ConfigFile() : fileName_(KFX_ProgramFilePath(".ini")) {
  createFolder_ = FolderOf(fileName_) != KFX_ExecutableFolder();
}

void KFX_ConfigFile::SetFileName(const char* path) {
  fileName_ = path ? path : "";
  // Folders are created only for the default location, never for a path the caller chose.
  createFolder_ = false;
}

bool KFX_ConfigFile::Load(std::string& text, std::string* stored) {
  text.clear();
  if (stored) stored->clear();
  if (fileName_.empty()) return false;
  KFX_FileText file = KFX_ReadFileToString(fileName_, kMaxFileSize);
  if (file.result == KFX_FileText::Result::Missing && file.error == ENOENT) {
    // The first use creates the file (and, for the per-user fallback, its folder).
    if (createFolder_) KFX_MakeFolders(FolderOf(fileName_));
    int created = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (created < 0) return false;
    ::close(created);
    return true;
  }
  if (file.result != KFX_FileText::Result::Read) return false;
  text = std::move(file.text);
  if (!IsText(text)) {
    // Kept aside for the user to look at; the settings start again from
    // their defaults instead of silently losing what follows the damage.
    const std::string aside = KFX_KeepDamagedAside(fileName_);
    if (aside.empty()) return false;
    DamagedCopy() = aside;
    text.clear();
    return true;
  }
  if (stored) *stored = text;
  while (!text.empty() && IsBreak(text.back())) text.pop_back();
  return true;
}

bool KFX_ConfigFile::Save(const std::string& text, const std::string* stored) {
  // Lines in ascending case-insensitive order, equal ones in their old order;
  // empty lines are dropped.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    if (end > start) lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  std::stable_sort(lines.begin(), lines.end(), LessNoCase);
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  // Writing the same settings again would only cost a rewrite and a flush.
  if (stored && out == *stored) return true;

  // A settings file the user has made read-only stays as it is.
  struct stat st;
  mode_t mode = 0644;
  if (::stat(fileName_.c_str(), &st) == 0) {
    if (::access(fileName_.c_str(), W_OK) != 0) return false;
    mode = st.st_mode & 07777;
  }

  // Write a new file beside the old one and rename it into place, so that a
  // failure half-way leaves the previous settings intact.
  KFX_ReplaceFile file;
  if (!file.Open(fileName_, mode)) return false;
  if (!KFX_WriteAll(file.Descriptor(), out.data(), out.size()) || ::fchmod(file.Descriptor(), mode) != 0) return false;
  return file.Commit(true);
}

std::string KFX_ConfigFile::GetString(const char* key, const char* defaultValue, bool writeDefault) {
  std::string text;
  bool found = false;
  std::string value;
  if (key && Load(text)) {
    std::size_t hit = FindKeyLine(text, key);
    if (hit != std::string::npos) {
      std::size_t begin = hit + std::strlen(key) + 1;
      std::size_t end = begin;
      while (end < text.size() && !IsBreak(text[end])) ++end;
      value.assign(text, begin, end - begin);
      found = true;
    }
  }
  if (found) return value;
  std::string result = defaultValue ? defaultValue : "";
  if (writeDefault && key) WriteDefault(key, result);
  return result;
}

int KFX_ConfigFile::GetInt(const char* key, int defaultValue, bool writeDefault) {
  std::string text = GetString(key, kNotFound, false);
  if (text != kNotFound) return KFX_AtoI(text.c_str());
  if (writeDefault) {
    std::string stored = IntText(defaultValue);
    if (WriteDefault(key, stored)) return KFX_AtoI(stored.c_str());
  }
  return defaultValue;
}

bool KFX_ConfigFile::GetBool(const char* key, bool defaultValue, bool writeDefault) {
  std::string text = GetString(key, kNotFound, false);
  if (text != kNotFound) return KFX_AtoI(text.c_str()) != 0;
  if (writeDefault) {
    std::string stored = defaultValue ? "1" : "0";
    if (WriteDefault(key, stored)) return KFX_AtoI(stored.c_str()) != 0;
  }
  return defaultValue;
}

double KFX_ConfigFile::GetDouble(const char* key, double defaultValue, bool writeDefault) {
  std::string text = GetString(key, kNotFound, false);
  if (text != kNotFound) return KFX_StrToDouble(text.c_str());
  if (writeDefault) {
    std::string stored = DoubleText(defaultValue);
    if (WriteDefault(key, stored)) return KFX_StrToDouble(stored.c_str());
  }
  return defaultValue;
}

uint32_t KFX_ConfigFile::GetColor(const char* key, uint32_t defaultValue) {
  std::string text = GetString(key, kNotFound, false);
  if (text == kNotFound) return defaultValue;
  std::size_t comma1 = text.find(',');
  if (comma1 == std::string::npos) return defaultValue;
  std::size_t comma2 = text.find(',', comma1 + 1);
  if (comma2 == std::string::npos) return defaultValue;
  // KFX_AtoI stops at the comma, so each part can be read in place. "255,128,0" gives 255 + 128 *
  // 256 = 33023, or 0x0080FF; a part of 300 is masked to 44.
  uint32_t red = static_cast<uint32_t>(KFX_AtoI(text.c_str())) & 0xFF;
  uint32_t green = static_cast<uint32_t>(KFX_AtoI(text.c_str() + comma1 + 1)) & 0xFF;
  uint32_t blue = static_cast<uint32_t>(KFX_AtoI(text.c_str() + comma2 + 1)) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

bool KFX_ConfigFile::SetString(const char* key, const char* value) {
  if (!key) return false;
  return Change(key, value ? value : "", false, nullptr);
}

bool KFX_ConfigFile::WriteDefault(const char* key, std::string& value) {
  std::string now;
  if (!Change(key, value.c_str(), true, &now)) return false;
  value = now;
  return true;
}

bool KFX_ConfigFile::Change(const char* key, const char* value, bool onlyIfMissing, std::string* now) {
  // Another program may change the file at the same time: the read, the
  // change and the rename happen under the file's lock.
  if (createFolder_) KFX_MakeFolders(FolderOf(fileName_));
  KFX_FileLock lock(fileName_);
  if (!lock.Locked() && errno == EWOULDBLOCK) return false;
  std::string text, stored;
  if (!Load(text, &stored)) return false;
  std::size_t hit = FindKeyLine(text, key);
  if (onlyIfMissing && hit != std::string::npos) {
    // Another program wrote the key since it was read: its value stands
    // (the typed reads' marker for a missing value counts as missing).
    std::size_t begin = hit + std::strlen(key) + 1, end = begin;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    const std::string existing(text, begin, end - begin);
    if (existing != kNotFound) {
      if (now) *now = existing;
      return true;
    }
  }
  if (now) *now = value;
  if (hit != std::string::npos) {
    std::size_t end = hit;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    while (end < text.size() && IsBreak(text[end])) ++end;
    text.erase(hit, end - hit);
  }
  if (hit == std::string::npos || *value) {
    if (!text.empty()) text += "\r\n";
    text += key;
    text += '=';
    text += value;
  }
  return Save(text, &stored);
}

bool KFX_ConfigFile::SetInt(const char* key, int value) { return SetString(key, IntText(value).c_str()); }

bool KFX_ConfigFile::SetBool(const char* key, bool value) { return SetString(key, value ? "1" : "0"); }

bool KFX_ConfigFile::SetDouble(const char* key, double value) { return SetString(key, DoubleText(value).c_str()); }

bool KFX_ConfigFile::SetColor(const char* key, uint32_t value) {
  if (!key || !*key) return false;
  // The lowest byte is red, matching GetColor: 0x0080FF is stored as "255,128,0". The top byte is
  // dropped.
  return SetString(key, KFX_Format("%d,%d,%d", static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                   static_cast<int>((value >> 16) & 0xFF))
                            .c_str());
}

bool KFX_ConfigFile::KeyExists(const char* key) {
  if (!key || !*key) return false;
  std::string content;
  if (!Load(content)) return false;
  return FindKeyLine(content, key) != std::string::npos;
}

std::string KFX_ConfigFile::TakeDamagedCopyPath() { return std::exchange(DamagedCopy(), std::string()); }

// Returns false when there is no file to delete; the next Load creates an empty one again.
bool KFX_ConfigFile::Remove() { return ::unlink(fileName_.c_str()) == 0; }
