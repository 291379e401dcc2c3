#pragma once
// KFX_ParseString: splits one line of text into fields at delimiter
// characters and hands out the fields by index (from 0), as text or converted
// to numbers or codes.
//
// Load copies the line (at most 1023 characters) into the parser; every text
// handed out stays valid until the next Load. A line holds at most 200 fields
// (the 200th runs to the end of the line, delimiters included). Blanks are
// not delimiters. Misuse - reading before the first Load, a field index
// outside the line where an operation demands one, a missing argument - is a
// Critical KFX_Error "Invalid Input" whose description names the operation;
// it ends the program. Reading a number from a field that does not exist is
// not misuse: it gives the caller's default without any report. Numbers are
// always read in the C locale. A parser belongs to one thread.

#include <cstddef>
#include <cstdint>

struct KFX_StringCodeEntry;

class KFX_ParseString {
 public:
  static constexpr std::size_t kLineSize = 1024;   // line buffer, terminator included
  static constexpr int32_t kMaxFields = 200;
  static constexpr std::size_t kMaxDelimiters = 20;

  KFX_ParseString();

  // Replaces the delimiter set used by later Loads (default ",="). Each
  // character of `delimiters` separates fields. Missing or longer than 20
  // characters: Critical.
  void SetDelimiters(const char* delimiters);

  // Loads a line and returns its number of fields (an empty line has one
  // empty field). `delimiters`, when given, is used for this line instead of
  // the parser's set. A missing line is Critical.
  int32_t Load(const char* line, const char* delimiters = nullptr);

  bool IsLoaded() const { return loaded_; }
  int32_t FieldCount() const { return fieldCount_; }

  // The field's text. Critical before the first Load or when the field does
  // not exist.
  const char* FieldStr(int32_t index);
  // Copies the field, cut to size - 1 characters and terminated; an empty
  // text before the first Load or when the field does not exist. A missing
  // buffer is Critical.
  void CopyField(int32_t index, char* buffer, std::size_t size);
  // The field's first character ('\0' for an empty field). Critical like
  // FieldStr.
  char FieldChar(int32_t index);
  // True when the field is empty. Critical when the field does not exist.
  bool IsFieldNull(int32_t index);

  // Numeric reads. Every blank is first removed from the field itself (so
  // "1 000" reads as 1000 and stays "1000" for later reads of this line).
  // Text without a number gives 0, or the digits read so far. With
  // `rangeCheck`, a value outside [minimum, maximum] gives `defaultValue`.
  // A field that does not exist gives `defaultValue`. Critical before the
  // first Load.
  int32_t FieldInt(int32_t index, bool rangeCheck = false, int32_t minimum = 0, int32_t maximum = 0,
                   int32_t defaultValue = 0);
  int32_t FieldLong(int32_t index, bool rangeCheck = false, int32_t minimum = 0, int32_t maximum = 0,
                    int32_t defaultValue = 0);
  // Hexadecimal digits from the start of the field, no prefix ("1F" is 31),
  // up to the first other character; wraps around beyond 32 bits.
  int32_t FieldHexInt(int32_t index, bool rangeCheck = false, int32_t minimum = 0, int32_t maximum = 0,
                      int32_t defaultValue = 0);
  float FieldFloat(int32_t index, bool rangeCheck = false, float minimum = 0.0f, float maximum = 0.0f,
                   float defaultValue = 0.0f);
  double FieldDouble(int32_t index, bool rangeCheck = false, double minimum = 0.0, double maximum = 0.0,
                     double defaultValue = 0.0);

  // Looks the field up in a code table, case-insensitively and without its
  // blanks (see KFX_StringCode::GetCode): the code of the entry whose whole
  // text equals it, else the first entry's code. Critical like FieldStr.
  int32_t FieldCode(int32_t index, const KFX_StringCodeEntry* table);

  // True when the field begins with `text` (exactly). Critical like FieldStr
  // and when `text` is missing.
  bool FieldMatch(int32_t index, const char* text);
  // FindStrMatch on the field. Critical like FieldStr.
  int32_t FieldFindMatch(int32_t index, const char* matchTable);

  // True when `text` begins with `beginning` (exactly). A missing argument is
  // Critical.
  static bool StrMatch(const char* text, const char* beginning);
  // Fixed-width match table: rows of equal width. Row 0 is a header: byte 0
  // the number of rows including the header, byte 1 the row width (both
  // signed 8-bit). Rows 1 and up each hold a terminated text padded to the
  // width; a row without a terminator within the width never matches.
  // Returns the number of the first row whose text begins `text` (exactly;
  // an empty row text matches anything), 0 for none. A missing argument is
  // Critical.
  static int32_t FindStrMatch(const char* text, const char* matchTable);

 private:
  // Whether `index` names a field of the loaded line.
  bool HasField(int32_t index) const { return loaded_ && index >= 0 && index < fieldCount_; }
  // The field's text with its blanks removed, or null when the field does not
  // exist. Critical (`operation`) before the first Load.
  char* NumericField(int32_t index, const char* operation);

  bool loaded_ = false;
  int32_t fieldCount_ = 0;
  uint16_t fieldStart_[kMaxFields] = {};
  char line_[kLineSize] = {};
  char delimiters_[kMaxDelimiters + 1] = {};
};
