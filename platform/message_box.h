#pragma once
// Message boxes as the engine sees them: a text, a caption and an icon, with
// one OK button. The desktop program installs a handler that shows a real
// dialog; without one the text goes to standard error.

#include <string>
#include <vector>

enum class KFX_MessageIcon { Information, Warning, Error };

class KFX_MessageBoxHandler {
 public:
  virtual ~KFX_MessageBoxHandler() = default;
  // Shows the message and returns when the user has dismissed it.
  // May be called from any thread.
  virtual void Show(const char* text, const char* caption, KFX_MessageIcon icon) = 0;
};

// Writes "caption: text" to standard error. The default handler.
class KFX_StderrMessageBox final : public KFX_MessageBoxHandler {
 public:
  void Show(const char* text, const char* caption, KFX_MessageIcon icon) override;
};

// Keeps every message instead of showing it; for tests and headless runs.
class KFX_RecordingMessageBox final : public KFX_MessageBoxHandler {
 public:
  struct Message {
    std::string text;
    std::string caption;
    KFX_MessageIcon icon;
  };
  void Show(const char* text, const char* caption, KFX_MessageIcon icon) override;
  std::vector<Message> messages;
};
