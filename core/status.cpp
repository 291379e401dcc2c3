/*
 * Builds a status's text only when Message is called, by loading the string for its number and
 * substituting the stored arguments.
 */
#include "core/status.h"

#include "core/string_table.h"

std::string KFX_FormatMessage(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[i + 1];
    if (c == '%') {
      out += '%';
      ++i;
    } else if (c == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      // Only the percent sign is copied; the next pass copies the letter, so "%d" stays "%d".
      out += text[i];
    }
  }
  return out;
}

std::string KFX_Status::Message() const {
  if (ok() || messageId_ == 0) return std::string();
  return KFX_FormatMessage(KFX_LoadString(messageId_), args_);
}
