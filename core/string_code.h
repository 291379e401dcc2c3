#pragma once
// KFX_StringCode: translates between keywords and numeric codes through a
// static code table, in both directions.
//
// A code table is an array of KFX_StringCodeEntry ended by an entry whose text
// is null. Tables are read-only static data owned by whoever defines them;
// the reader only points to one. Lookups by text ignore blanks (see
// general_string.h) and, unless the reader is case-sensitive, case. A failed
// lookup returns the first entry's code or text and leaves Found() false.
// Misuse is reported as a KFX_Error (module "Stringcd"): a missing table on
// SetStringTablePtr, GetString or GetItemCount is Critical and ends the
// program; a text lookup without a table or with an empty text is
// NonCritical and gives 0. A reader belongs to one thread.

#include <cstdint>

struct KFX_StringCodeEntry {
  const char* text;
  int32_t code;
};

class KFX_StringCode {
 public:
  KFX_StringCode() = default;

  // Points the reader at `table`. A missing table is a Critical error.
  void SetStringTablePtr(const KFX_StringCodeEntry* table, bool caseSensitive);

  // The code of the first entry whose whole text equals `text`. The blanks
  // are removed from `text` itself, in place, before it is compared (at most
  // its first 1023 characters take part). Not found: the first entry's code
  // (0 for a table without entries). No table or an empty text: NonCritical
  // "Bad Input" and 0.
  int32_t GetCode(char* text);
  // The overloads with a table set it first (keeping the case flag).
  int32_t GetCode(char* text, const KFX_StringCodeEntry* table);
  // Not found: `defaultCode`.
  int32_t GetCode(char* text, int32_t defaultCode);
  int32_t GetCode(char* text, const KFX_StringCodeEntry* table, int32_t defaultCode);
  // Not found: the code of `defaultText` (which is left unchanged); when that
  // is not in the table either, a NonCritical "Default item not found in
  // table " and the first entry's code.
  int32_t GetCode(char* text, const char* defaultText);
  int32_t GetCode(char* text, const KFX_StringCodeEntry* table, const char* defaultText);

  // The text of the first entry with `code`. Not found: the first entry's
  // text ("" for a table without entries). No table: a Critical error.
  const char* GetString(int32_t code);
  const char* GetString(int32_t code, const KFX_StringCodeEntry* table);
  // Not found: `defaultText`.
  const char* GetString(int32_t code, const char* defaultText);
  const char* GetString(int32_t code, const KFX_StringCodeEntry* table, const char* defaultText);
  // Not found: the text of `defaultCode`; when that is not in the table
  // either, a NonCritical "Default item not found in table " and the first
  // entry's text.
  const char* GetString(int32_t code, int32_t defaultCode);
  const char* GetString(int32_t code, const KFX_StringCodeEntry* table, int32_t defaultCode);

  // The number of entries before the ending entry. A missing table is a
  // Critical error.
  static int32_t GetItemCount(const KFX_StringCodeEntry* table);
  int32_t GetItemCount() const { return GetItemCount(table_); }

  // Whether the text or code of the last lookup was in the table (false when
  // a default had to be used).
  bool Found() const { return found_; }
  bool IsCaseSensitive() const { return caseSensitive_; }
  const KFX_StringCodeEntry* Table() const { return table_; }

 private:
  const KFX_StringCodeEntry* table_ = nullptr;
  bool caseSensitive_ = false;
  bool found_ = false;
};
