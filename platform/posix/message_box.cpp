#include "platform/message_box.h"

#include <cstdio>

#include "platform/windows1252.h"

// Messages are Windows-1252, as the string table holds them; the terminal
// reads UTF-8.
void KFX_StderrMessageBox::Show(const char* text, const char* caption, KFX_MessageIcon) {
  const std::string line =
      KFX_Windows1252ToUtf8(caption ? caption : "") + ": " + KFX_Windows1252ToUtf8(text ? text : "") + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void KFX_RecordingMessageBox::Show(const char* text, const char* caption, KFX_MessageIcon icon) {
  messages.push_back({text ? text : "", caption ? caption : "", icon});
}
