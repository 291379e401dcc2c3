// make_string_library: turns a language's string file into the C++ source of
// its resource library, checked against the English string file.
//
//   make_string_library ENGLISH.txt LANGUAGE.txt OUTPUT.cpp
//
// A string file is UTF-8 text, one string a line: the number, one tab, the
// text. Empty lines and lines starting with '#' are ignored. In a text, \n is
// a line break, \t a tab and \\ one backslash; no other backslash may stand
// alone. The texts are written as Windows-1252, so each character must be one
// the code page holds.
//
// The build stops (exit status 1, one line per fault on standard error) when
// the language lacks a number English has or has one English lacks, when a
// text's printf conversions differ from the English text's (the program
// would fall back to English for it), or when the list of language names
// (which the language dialog writes to the settings) is not English's.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/windows1252.h"

namespace {

// The language names the dialog offers; they are setting values, so every
// library must spell them as English does.
constexpr uint32_t kLanguageNames = 61654;

using Table = std::map<uint32_t, std::string>;  // number -> Windows-1252 text

int g_faults = 0;

void Fault(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
  ++g_faults;
}

bool ReadTable(const std::string& path, Table& table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fault(path, "cannot be read");
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    const std::string digits = line.substr(0, tab);
    if (tab == std::string::npos || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      Fault(where, "expected a number, a tab and the text");
      continue;
    }
    const unsigned long id = std::strtoul(digits.c_str(), nullptr, 10);
    if (id > 65535) {
      Fault(where, "string number " + digits + " is above 65535");
      continue;
    }
    std::string utf8;
    const std::string raw = line.substr(tab + 1);
    bool good = true;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        utf8 += raw[i];
        continue;
      }
      const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
      if (next == 'n') utf8 += '\n';
      else if (next == 't') utf8 += '\t';
      else if (next == '\\') utf8 += '\\';
      else {
        Fault(where, "a backslash must be followed by n, t or another backslash");
        good = false;
        break;
      }
      ++i;
    }
    if (!good) continue;
    const std::string text = KFX_Utf8ToWindows1252(utf8, '\x01');
    if (text.find('\x01') != std::string::npos && utf8.find('\x01') == std::string::npos) {
      Fault(where, "the text is not UTF-8 or holds a character Windows-1252 has not");
      continue;
    }
    if (text.size() >= 1024) {
      Fault(where, "the text is longer than 1023 bytes");
      continue;
    }
    if (!table.emplace(static_cast<uint32_t>(id), text).second) Fault(where, "string " + digits + " is given twice");
  }
  return true;
}

// A printf format's conversions reduced to their length modifiers and
// letters ("%0.1lf" gives "lf"), as the program compares them.
std::string Conversions(const std::string& format) {
  std::string out;
  for (const char* p = format.c_str(); *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::string_view("-+ #0123456789.*").find(*p) != std::string_view::npos) {
      if (*p == '*') out += '*';
      ++p;
    }
    while (*p && std::string_view("hlLqjzt").find(*p) != std::string_view::npos) out += *p++;
    if (!*p) break;
    out += *p;
    out += ' ';
  }
  return out;
}

std::string CLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_string_library ENGLISH.txt LANGUAGE.txt OUTPUT.cpp\n");
    return 2;
  }
  const std::string englishPath = argv[1];
  const std::string languagePath = argv[2];
  Table english;
  Table language;
  ReadTable(englishPath, english);
  ReadTable(languagePath, language);

  for (const auto& [id, text] : english) {
    const auto it = language.find(id);
    if (it == language.end()) {
      Fault(languagePath, "string " + std::to_string(id) + " is missing (English: \"" +
                              KFX_Windows1252ToUtf8(text) + "\")");
      continue;
    }
    if (Conversions(it->second) != Conversions(text))
      Fault(languagePath, "string " + std::to_string(id) + " has the conversions [" + Conversions(it->second) +
                              "] where English has [" + Conversions(text) + "]");
    if (id == kLanguageNames && it->second != text)
      Fault(languagePath, "string " + std::to_string(id) + " must be the English list of language names, \"" +
                              KFX_Windows1252ToUtf8(text) + "\"");
  }
  for (const auto& [id, text] : language) {
    if (!english.count(id)) Fault(languagePath, "string " + std::to_string(id) + " is not an English string");
  }
  if (english.empty()) Fault(englishPath, "holds no strings");
  if (g_faults) return 1;

  std::ostringstream out;
  out << "// Generated by make_string_library from " << languagePath << "; edit that file instead.\n"
      << "#include \"platform/resource_library.h\"\n\n"
      << "namespace {\n\nconst FdatStringEntry kEntries[] = {\n";
  for (const auto& [id, text] : language) out << "    {" << id << "u, " << CLiteral(text) << "},\n";
  out << "};\n\nconst FdatStringTable kTable = {kFdatResourceVersion, " << language.size() << "u, kEntries};\n\n"
      << "}  // namespace\n\n"
      << "extern \"C\" __attribute__((visibility(\"default\"))) const FdatStringTable* FdatResourceStrings(void) {\n"
      << "  return &kTable;\n}\n";
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[3]);
    return 1;
  }
  return 0;
}
