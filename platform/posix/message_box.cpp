#include "platform/message_box.h"

#include <cstdio>

void KFX_StderrMessageBox::Show(const char* text, const char* caption, KFX_MessageIcon) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
}

void KFX_RecordingMessageBox::Show(const char* text, const char* caption, KFX_MessageIcon icon) {
  messages.push_back({text ? text : "", caption ? caption : "", icon});
}
