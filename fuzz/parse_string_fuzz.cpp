// Fuzz target for the delimited field parser: loads arbitrary bytes as lines,
// with the default delimiters and with delimiters taken from the input, and
// reads every field with every operation that does not end the program.
//
// Input layout: byte 0 = length of a custom delimiter set (0 to 20), then
// that many delimiter bytes, then the text. The text is split at '\n' into
// lines; each line is loaded once with the default set and once with the
// custom one (through SetDelimiters and through Load's own argument).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/parse_string.h"
#include "core/string_code.h"
#include "core/program_services.h"
#include "platform/message_box.h"

namespace {

const KFX_StringCodeEntry kKeywords[] = {
    {"Page", 0}, {"Area", 2}, {"Section", 1}, {"Text", 3}, {"Bold", 4}, {"", 5}, {nullptr, 0}};

// Rows 1..4 of width 6; row 4 fills its width without a terminator.
const char kMatchTable[] = {5, 6, 0, 0, 0, 0,           //
                            'A', 'B', 0, 0, 0, 0,       //
                            'T', 'e', 'x', 't', 0, 0,   //
                            0, 0, 0, 0, 0, 0,           //
                            'F', 'U', 'L', 'L', 'R', 'W'};

void ReadEveryField(KFX_ParseString& parser, const std::string& tableBytes) {
  const int32_t count = parser.FieldCount();
  char copy[64];
  for (int32_t i = -1; i <= count + 1; ++i) {
    // Operations that accept any index.
    parser.CopyField(i, copy, sizeof copy);
    parser.CopyField(i, copy, 1);
    parser.CopyField(i, copy, 0);
    (void)parser.FieldFloat(i, true, -1.0f, 1.0f, 0.5f);
    (void)parser.FieldDouble(i, false, 0, 0, 2.5);
    if (i < 0 || i >= count) {
      (void)parser.FieldInt(i, false, 0, 0, 7);
      continue;
    }
    const char* text = parser.FieldStr(i);
    const std::size_t length = std::strlen(text);
    (void)parser.FieldChar(i);
    (void)parser.IsFieldNull(i);
    (void)parser.FieldMatch(i, "A");
    (void)parser.FieldMatch(i, "");
    (void)parser.FieldMatch(i, text);
    (void)KFX_ParseString::StrMatch(text, text + length / 2);
    (void)parser.FieldFindMatch(i, kMatchTable);
    if (tableBytes.size() >= 2) {
      // A table from the input, held within its own bytes: clamp the header
      // so that rows x width never passes its end.
      std::string t = tableBytes;
      int width = static_cast<signed char>(t[1]);
      int rows = static_cast<signed char>(t[0]);
      if (width > 0 && rows > 0 && static_cast<std::size_t>(rows) * width > t.size())
        t[0] = static_cast<char>(t.size() / static_cast<std::size_t>(width));
      (void)KFX_ParseString::FindStrMatch(text, t.c_str());
    }
    // Numeric reads rewrite the field (blanks removed); read text first.
    (void)parser.FieldInt(i, true, -100, 100, 1);
    (void)parser.FieldLong(i, false, 0, 0, 2);
    (void)parser.FieldHexInt(i, true, 0, 255, 3);
    (void)parser.FieldFloat(i, false, 0, 0, 0);
    (void)parser.FieldDouble(i, true, -1e9, 1e9, 4);
    (void)parser.FieldCode(i, kKeywords);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static KFX_RecordingMessageBox* quiet = [] {
    auto* box = new KFX_RecordingMessageBox;
    theProgramServices.SetMessageBoxHandler(box);
    theProgramServices.SetDebugMode(false);  // NonCritical reports stay silent
    return box;
  }();
  quiet->messages.clear();

  if (size == 0) return 0;
  std::size_t delimiterLength = data[0] % (KFX_ParseString::kMaxDelimiters + 1);
  if (delimiterLength > size - 1) delimiterLength = size - 1;
  std::string delimiters(reinterpret_cast<const char*>(data + 1), delimiterLength);
  delimiters = delimiters.c_str();  // up to the first zero byte
  std::string text(reinterpret_cast<const char*>(data + 1 + delimiterLength), size - 1 - delimiterLength);

  KFX_ParseString byDefault;
  KFX_ParseString custom;
  custom.SetDelimiters(delimiters.c_str());
  KFX_ParseString perLoad;

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);  // may hold zero bytes: Load stops there

    byDefault.Load(line.c_str());
    ReadEveryField(byDefault, line);
    custom.Load(line.c_str());
    ReadEveryField(custom, delimiters);
    perLoad.Load(line.c_str(), line.c_str() + line.size() / 2);
    ReadEveryField(perLoad, line);

    start = end + 1;
  }
  return 0;
}
