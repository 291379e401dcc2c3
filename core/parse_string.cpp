/*
 * Cuts a private copy of a line into fields by overwriting delimiters with terminators, so a field
 * is an ordinary text inside line_ and fieldStart_ holds where it begins. Load must come first;
 * the readers check the index, then convert or compare the text in place. The numeric readers
 * share NumericField, which strips blanks, and InRangeOr, which applies the optional limits.
 * Misuse goes through ReportMisuse; if that returns, the reader gives a fallback such as 0 or an
 * empty text.
 */
#include "core/parse_string.h"

#include <cstring>

#include "core/c_number.h"
#include "core/general_string.h"
#include "core/kfx_error.h"
#include "core/string_code.h"

namespace {

constexpr const char* kModule = "KFX_ParseString";

void ReportMisuse(int line, const char* operation) {
  KFX_Error("Invalid Input", Critical, kModule, line, "%s", operation).Report();
}

// strchr also finds the set's own terminator, so '\0' is excluded first.
bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename T>
T InRangeOr(T value, bool rangeCheck, T minimum, T maximum, T defaultValue) {
  // Both limits are allowed values. The default is returned unchecked, so it may lie outside them,
  // for example -1 to mark a bad field.
  if (rangeCheck && (value < minimum || value > maximum)) return defaultValue;
  return value;
}

}  // namespace

KFX_ParseString::KFX_ParseString() { std::strcpy(delimiters_, ",="); }

void KFX_ParseString::SetDelimiters(const char* delimiters) {
  if (!delimiters || std::strlen(delimiters) > kMaxDelimiters) {
    ReportMisuse(__LINE__, "SetDelimiters");
    return;
  }
  std::strcpy(delimiters_, delimiters);
}

int32_t KFX_ParseString::Load(const char* line, const char* delimiters) {
  // Reset before the argument check, so after a refused Load no field of the previous line can be
  // read.
  fieldCount_ = 0;
  if (!line) {
    ReportMisuse(__LINE__, "Load");
    return 0;
  }
  const char* delims = delimiters ? delimiters : delimiters_;
  loaded_ = true;
  KFX_SafeCopy(line, line_, sizeof line_);

  std::size_t start = 0;
  for (std::size_t pos = 0;; ++pos) {
    char c = line_[pos];
    if (c != '\0' && !IsDelimiter(c, delims)) continue;
    // "a=b,,c" with the default set gives starts 0, 2, 4 and 5; the field at 4 is empty, because
    // neighbouring delimiters are not merged.
    fieldStart_[fieldCount_++] = static_cast<uint16_t>(start);
    // Leaving before the delimiter is overwritten is what lets the 200th field keep the rest of
    // the line.
    if (fieldCount_ == kMaxFields || c == '\0') break;
    line_[pos] = '\0';
    start = pos + 1;
  }
  return fieldCount_;
}

const char* KFX_ParseString::FieldStr(int32_t index) {
  if (!HasField(index)) {
    ReportMisuse(__LINE__, "FieldStr");
    return "";
  }
  return line_ + fieldStart_[index];
}

void KFX_ParseString::CopyField(int32_t index, char* buffer, std::size_t size) {
  if (!buffer) {
    ReportMisuse(__LINE__, "CopyField");
    return;
  }
  KFX_SafeCopy(HasField(index) ? line_ + fieldStart_[index] : "", buffer, size);
}

char KFX_ParseString::FieldChar(int32_t index) {
  if (!HasField(index)) {
    ReportMisuse(__LINE__, "FieldChar");
    return '\0';
  }
  return line_[fieldStart_[index]];
}

bool KFX_ParseString::IsFieldNull(int32_t index) {
  // Before the first Load fieldCount_ is 0, so this index test also covers that case.
  if (index < 0 || index >= fieldCount_) {
    ReportMisuse(__LINE__, "IsFieldNull");
    return true;
  }
  return line_[fieldStart_[index]] == '\0';
}

char* KFX_ParseString::NumericField(int32_t index, const char* operation) {
  if (!loaded_) {
    ReportMisuse(__LINE__, operation);
    return nullptr;
  }
  if (index < 0 || index >= fieldCount_) return nullptr;
  char* field = line_ + fieldStart_[index];
  // Removal only shortens the text, so the starts of the later fields stay right.
  KFX_RemoveBlanks(field);
  return field;
}

int32_t KFX_ParseString::FieldInt(int32_t index, bool rangeCheck, int32_t minimum, int32_t maximum,
                                  int32_t defaultValue) {
  const char* field = NumericField(index, "FieldInt");
  // A null field has two causes: with no line loaded the result is 0, with a missing field it is
  // the default.
  if (!field) return loaded_ ? defaultValue : 0;
  return InRangeOr<int32_t>(KFX_AtoI(field), rangeCheck, minimum, maximum, defaultValue);
}

int32_t KFX_ParseString::FieldLong(int32_t index, bool rangeCheck, int32_t minimum, int32_t maximum,
                                   int32_t defaultValue) {
  const char* field = NumericField(index, "FieldLong");
  if (!field) return loaded_ ? defaultValue : 0;
  return InRangeOr<int32_t>(static_cast<int32_t>(KFX_AtoL(field)), rangeCheck, minimum, maximum, defaultValue);
}

int32_t KFX_ParseString::FieldHexInt(int32_t index, bool rangeCheck, int32_t minimum, int32_t maximum,
                                     int32_t defaultValue) {
  const char* field = NumericField(index, "FieldHexInt");
  if (!field) return loaded_ ? defaultValue : 0;
  uint32_t value = 0;
  // "1F" goes 1, then 1 * 16 + 15 = 31. Unsigned arithmetic keeps the wraparound defined;
  // "FFFFFFFF" becomes -1 after the cast.
  for (int digit; (digit = HexDigit(*field)) >= 0; ++field) value = value * 16u + static_cast<uint32_t>(digit);
  return InRangeOr<int32_t>(static_cast<int32_t>(value), rangeCheck, minimum, maximum, defaultValue);
}

float KFX_ParseString::FieldFloat(int32_t index, bool rangeCheck, float minimum, float maximum, float defaultValue) {
  const char* field = NumericField(index, "FieldFloat");
  if (!field) return loaded_ ? defaultValue : 0.0f;
  return InRangeOr<float>(static_cast<float>(KFX_StrToDouble(field)), rangeCheck, minimum, maximum, defaultValue);
}

double KFX_ParseString::FieldDouble(int32_t index, bool rangeCheck, double minimum, double maximum,
                                    double defaultValue) {
  const char* field = NumericField(index, "FieldDouble");
  if (!field) return loaded_ ? defaultValue : 0.0;
  return InRangeOr<double>(KFX_StrToDouble(field), rangeCheck, minimum, maximum, defaultValue);
}

int32_t KFX_ParseString::FieldCode(int32_t index, const KFX_StringCodeEntry* table) {
  if (!HasField(index)) {
    ReportMisuse(__LINE__, "FieldStr");
    return 0;
  }
  KFX_StringCode codes;
  return codes.GetCode(line_ + fieldStart_[index], table);
}

bool KFX_ParseString::FieldMatch(int32_t index, const char* text) {
  if (!HasField(index) || !text) {
    ReportMisuse(__LINE__, "FieldMatch");
    return false;
  }
  return StrMatch(line_ + fieldStart_[index], text);
}

int32_t KFX_ParseString::FieldFindMatch(int32_t index, const char* matchTable) {
  if (!HasField(index)) {
    ReportMisuse(__LINE__, "FieldFindMatch");
    return 0;
  }
  return FindStrMatch(line_ + fieldStart_[index], matchTable);
}

bool KFX_ParseString::StrMatch(const char* text, const char* beginning) {
  if (!text || !beginning) {
    ReportMisuse(__LINE__, "StrMatch");
    return false;
  }
  // An empty beginning compares 0 characters and so matches any text.
  return std::strncmp(text, beginning, std::strlen(beginning)) == 0;
}

int32_t KFX_ParseString::FindStrMatch(const char* text, const char* matchTable) {
  if (!text || !matchTable) {
    ReportMisuse(__LINE__, "FindStrMatch");
    return 0;
  }
  // Read as signed, each header byte reaches at most 127; a row count below 2 leaves nothing to
  // search.
  const int rows = static_cast<signed char>(matchTable[0]);
  const int width = static_cast<signed char>(matchTable[1]);
  if (width < 1) return 0;  // no row can hold a terminator
  for (int row = 1; row < rows; ++row) {
    // With width 4, row 2 starts at byte 8.
    const char* match = matchTable + static_cast<std::ptrdiff_t>(row) * width;
    for (int k = 0; k < width; ++k) {
      if (match[k] == '\0') return row;
      // The end of a shorter text also differs from match[k], so text is never read past its
      // terminator.
      if (match[k] != text[k]) break;
    }
  }
  return 0;
}
