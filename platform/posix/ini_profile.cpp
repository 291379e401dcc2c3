#include "platform/posix/ini_profile.h"

#include <charconv>
#include <climits>

#include "platform/files.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"

namespace {

// Larger than any profile the program writes; a larger file is not read.
constexpr std::size_t kMaxProfileSize = 4 * 1024 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A section or entry name as the store reads it: "%XX" and "%UXXXX" are
// characters, a backslash separates groups as '/' does. False for a name
// read otherwise, or not at all, here.
bool DecodeName(std::string_view raw, std::string& name) {
  name.clear();
  if (raw.empty() || IsBlank(raw.front()) || IsBlank(raw.back())) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c < 0x20 || c > 0x7E || c == '"') return false;
    if (c == '\\') {
      name += '/';
    } else if (c != '%') {
      name += c;
    } else {
      const bool wide = i + 1 < raw.size() && raw[i + 1] == 'U';
      // For "%41" the two digits start right after the percent sign and give 0x41, 'A'; for
      // "%U0041" four digits start after the U and give the same.
      const std::size_t digits = wide ? 4 : 2, first = wide ? i + 2 : i + 1;
      if (first + digits > raw.size()) return false;
      unsigned code = 0;
      for (std::size_t d = first; d < first + digits; ++d) {
        const int digit = HexDigit(raw[d]);
        if (digit < 0) return false;
        code = code * 16 + static_cast<unsigned>(digit);
      }
      // A character beyond ASCII names nothing wanted here; it stays
      // distinct from every ASCII name.
      name += code >= 0x20 && code <= 0x7E ? static_cast<char>(code) : '\x01';
      // Left on the last digit, since the loop's own increment steps past it.
      i = first + digits - 1;
    }
  }
  return true;
}

// A value the store reads back as this very string.
bool PlainValue(std::string_view value) {
  // Returns before front() and back(), which need at least one character.
  if (value.empty()) return true;
  if (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '@') return false;
  for (const char c : value)
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == ',' || c == ';' || c == '=' || c == '#') return false;
  return true;
}

bool ParseInt(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last) return false;
  // A plus sign or leading blank is not accepted. "12x" leaves end short of last, and a number
  // beyond int sets error, so both are refused.
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

std::string KeyOf(const char* section, const char* entry) { return std::string(section) + "/" + entry; }

}  // namespace

std::string KFX_IniProfile::UserProfilePath() {
  const std::string config = KFX_UserConfigFolder();
  return config.empty() ? std::string() : config + "/" + kfx_identity::kProfileFile;
}

KFX_IniProfile::KFX_IniProfile() : KFX_IniProfile(UserProfilePath()) {}

KFX_IniProfile::KFX_IniProfile(const std::string& path) {
  if (path.empty()) return;
  const KFX_FileText file = KFX_ReadFileToString(path, kMaxProfileSize);
  if (file.result == KFX_FileText::Result::Read) Parse(file.text);
}

KFX_IniProfile KFX_IniProfile::FromText(const std::string& text) {
  // An empty path makes the constructor read nothing, so only the given text fills the map; the
  // default constructor would load the user's file.
  KFX_IniProfile profile{std::string()};
  profile.Parse(text);
  return profile;
}

void KFX_IniProfile::Parse(const std::string& text) {
  // Keys are "section/entry"; the general section's are the entry alone.
  std::string prefix, name;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos || close + 1 != line.size() || !DecodeName(line.substr(1, close - 1), name)) {
        entries_.clear();
        return;
      }
      // Without a prefix, a general entry written as Window\x gets the key "Window/x", the same
      // one KeyOf builds for section Window and entry x.
      prefix = name == "General" ? std::string() : name + "/";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !DecodeName(line.substr(0, equals), name)) {
      // A line the store may read as some entry: nothing in the file is
      // read for certain.
      entries_.clear();
      return;
    }
    const std::string_view value = line.substr(equals + 1);
    if (!value.empty() && value.back() == '\\') {
      // The store reads the next line on as part of this value.
      entries_.clear();
      return;
    }
    auto [it, inserted] = entries_.try_emplace(prefix + name, PlainValue(value), std::string(value));
    // With a=1 and later a=2 in the same section, the first text stays in the map but its flag
    // goes false, so Find returns null for a.
    if (!inserted) it->second.first = false;
  }
}

const std::string* KFX_IniProfile::Find(const char* section, const char* entry) const {
  const auto it = entries_.find(KeyOf(section, entry));
  // The pointer leads into the map, so it is good only until that entry is set again or the map
  // goes.
  return it != entries_.end() && it->second.first ? &it->second.second : nullptr;
}

bool KFX_IniProfile::Holds(const char* section, const char* entry) const { return Find(section, entry) != nullptr; }

bool KFX_IniProfile::HoldsInt(const char* section, const char* entry) const {
  int value;
  const std::string* text = Find(section, entry);
  return text && ParseInt(*text, value);
}

std::string KFX_IniProfile::GetString(const char* section, const char* entry, const std::string& defaultValue) {
  const std::string* text = Find(section, entry);
  return text ? *text : defaultValue;
}

int KFX_IniProfile::GetInt(const char* section, const char* entry, int defaultValue) {
  int value;
  const std::string* text = Find(section, entry);
  return text && ParseInt(*text, value) ? value : defaultValue;
}

void KFX_IniProfile::SetString(const char* section, const char* entry, const std::string& value) {
  const std::string* text = Find(section, entry);
  // An entry that is not held is stored even if the file has the same text for it, because Find
  // returned null.
  if (text && *text == value) return;
  changed_ = true;
  entries_[KeyOf(section, entry)] = {true, value};
}

void KFX_IniProfile::SetInt(const char* section, const char* entry, int value) {
  int stored;
  const std::string* text = Find(section, entry);
  // Compares numbers, not text: a stored "007" counts as 7 and is left as it stands.
  if (text && ParseInt(*text, stored) && stored == value) return;
  changed_ = true;
  entries_[KeyOf(section, entry)] = {true, std::to_string(value)};
}
