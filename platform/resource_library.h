#pragma once
// Language resource libraries: shared libraries beside the program that carry
// the string table of one language. Each exports one C function,
//
//   extern "C" const FdatStringTable* FdatResourceStrings(void);
//
// returning its table: the interface version and the strings, sorted by
// number, each a zero-terminated Windows-1252 text. The program loads a
// library by its file name from one folder only (the program's own), checks
// the file and the table before it trusts either, and copies the texts out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {

struct FdatStringEntry {
  uint32_t id;
  const char* text;
};

struct FdatStringTable {
  uint32_t version;  // kFdatResourceVersion
  uint32_t count;    // entries in `entries`
  const FdatStringEntry* entries;
};

typedef const FdatStringTable* (*FdatResourceStringsFunction)(void);

}  // extern "C"

// The interface version the program reads; a library of another version is
// not used.
inline constexpr uint32_t kFdatResourceVersion = 1;
// The name of the exported function.
inline constexpr const char* kFdatResourceStringsSymbol = "FdatResourceStrings";
// Bounds a sound table stays within.
inline constexpr uint32_t kFdatResourceMaxStrings = 65536;
inline constexpr std::size_t kFdatResourceMaxTextLength = 4096;

struct KFX_ResourceString {
  uint32_t id;
  std::string text;  // Windows-1252
};

// A loaded resource library. It stays loaded while the object lives; the
// texts are the program's own copies.
class KFX_ResourceLibrary {
 public:
  virtual ~KFX_ResourceLibrary() = default;
  // The library's strings, in strictly ascending order of number.
  virtual const std::vector<KFX_ResourceString>& Strings() const = 0;
};

// Loads the library `fileName` (a bare file name: no '/', not "." or "..")
// from `folder`. nullptr, without a message, when the file is missing, is
// not a complete shared library of this machine's kind, lacks the function,
// or its table has another version, no strings, numbers out of order, or a
// text that is missing or does not end inside the library.
std::unique_ptr<KFX_ResourceLibrary> KFX_OpenResourceLibrary(const std::string& folder, const std::string& fileName);
