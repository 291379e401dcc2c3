/*
 * Looks up keywords and codes by walking a table from its first entry to the one with a null text.
 * The one-argument GetCode and GetString do the search and record the outcome in found_; the
 * overloads set the table first, or test found_ afterwards to choose a default. The table set by
 * one call stays in use for later ones.
 */
#include "core/string_code.h"

#include "core/general_string.h"
#include "core/kfx_error.h"

namespace {

constexpr const char* kModule = "Stringcd";
constexpr const char* kDefaultNotFound = "Default item not found in table ";

// Upper case of the ASCII letters only, whatever the process locale; bytes
// from 128 up never reach a comparison (they count as blanks).
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches whole texts only: "AB" against "ABC" fails where the end of one meets the C of the
// other. Both sides are folded, so table texts may be in either case.
bool SameText(const char* a, const char* b, bool caseSensitive) {
  for (;; ++a, ++b) {
    char x = caseSensitive ? *a : Upper(*a);
    char y = caseSensitive ? *b : Upper(*b);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace

void KFX_StringCode::SetStringTablePtr(const KFX_StringCodeEntry* table, bool caseSensitive) {
  if (!table) {
    KFX_Error("Invalid Input", Critical, kModule, __LINE__, "SetStringTablePtr").Report();
    return;
  }
  table_ = table;
  caseSensitive_ = caseSensitive;
}

int32_t KFX_StringCode::GetCode(char* text) {
  found_ = false;
  // Tested before the blanks are removed, so a text of blanks alone passes, is searched for as an
  // empty key and normally ends at the first entry's code without a report.
  if (!table_ || !text || text[0] == '\0') {
    KFX_Error("Bad Input", NonCritical, kModule, __LINE__, "GetCode").Report();
    return 0;
  }
  // Only the caller's text loses its blanks, so a table text that contains one cannot match.
  KFX_RemoveBlanks(text);
  char key[1024];
  KFX_SafeCopy(text, key, sizeof key);
  for (const KFX_StringCodeEntry* e = table_; e->text; ++e) {
    if (SameText(e->text, key, caseSensitive_)) {
      found_ = true;
      return e->code;
    }
  }
  return table_[0].text ? table_[0].code : 0;
}

int32_t KFX_StringCode::GetCode(char* text, const KFX_StringCodeEntry* table) {
  SetStringTablePtr(table, caseSensitive_);
  return GetCode(text);
}

// A null or empty text also ends in defaultCode, after its error has been reported.
int32_t KFX_StringCode::GetCode(char* text, int32_t defaultCode) {
  int32_t code = GetCode(text);
  return found_ ? code : defaultCode;
}

int32_t KFX_StringCode::GetCode(char* text, const KFX_StringCodeEntry* table, int32_t defaultCode) {
  SetStringTablePtr(table, caseSensitive_);
  return GetCode(text, defaultCode);
}

int32_t KFX_StringCode::GetCode(char* text, const char* defaultText) {
  int32_t code = GetCode(text);
  if (found_) return code;
  char fallback[1024];
  // The search removes blanks in place, so it gets a copy; the default may be a string literal.
  KFX_SafeCopy(defaultText, fallback, sizeof fallback);
  code = GetCode(fallback);
  if (!found_) KFX_Error(kDefaultNotFound, NonCritical, kModule, __LINE__, "GetCode").Report();
  // The second search may have set the flag, but Found() must answer for the caller's text, not
  // for the default.
  found_ = false;
  return code;
}

int32_t KFX_StringCode::GetCode(char* text, const KFX_StringCodeEntry* table, const char* defaultText) {
  SetStringTablePtr(table, caseSensitive_);
  return GetCode(text, defaultText);
}

// Where several entries share a code, the first one names it: with "YES" and then "Y" both at 1,
// code 1 gives "YES". The result points into the table and must not be freed.
const char* KFX_StringCode::GetString(int32_t code) {
  found_ = false;
  if (!table_) {
    KFX_Error("Invalid Input", Critical, kModule, __LINE__, "%s", "").Report();
    return "";
  }
  for (const KFX_StringCodeEntry* e = table_; e->text; ++e) {
    if (e->code == code) {
      found_ = true;
      return e->text;
    }
  }
  return table_[0].text ? table_[0].text : "";
}

const char* KFX_StringCode::GetString(int32_t code, const KFX_StringCodeEntry* table) {
  SetStringTablePtr(table, caseSensitive_);
  return GetString(code);
}

const char* KFX_StringCode::GetString(int32_t code, const char* defaultText) {
  const char* text = GetString(code);
  // The caller's own pointer is returned, not a copy, so the default must live as long as the
  // result is used.
  return found_ ? text : defaultText;
}

const char* KFX_StringCode::GetString(int32_t code, const KFX_StringCodeEntry* table, const char* defaultText) {
  SetStringTablePtr(table, caseSensitive_);
  return GetString(code, defaultText);
}

const char* KFX_StringCode::GetString(int32_t code, int32_t defaultCode) {
  const char* text = GetString(code);
  if (found_) return text;
  text = GetString(defaultCode);
  if (!found_) KFX_Error(kDefaultNotFound, NonCritical, kModule, __LINE__, "GetString").Report();
  found_ = false;
  return text;
}

const char* KFX_StringCode::GetString(int32_t code, const KFX_StringCodeEntry* table, int32_t defaultCode) {
  SetStringTablePtr(table, caseSensitive_);
  return GetString(code, defaultCode);
}

int32_t KFX_StringCode::GetItemCount(const KFX_StringCodeEntry* table) {
  if (!table) {
    KFX_Error("Invalid Input", Critical, kModule, __LINE__, "GetItemCount").Report();
    return 0;
  }
  // Relies on the ending entry, which is not counted: two keywords and the ending entry give 2,
  // and a table with only the ending entry gives 0.
  int32_t count = 0;
  while (table[count].text) ++count;
  return count;
}
