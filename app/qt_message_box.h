#pragma once
// The program services' message boxes as QMessageBox dialogs over the active
// window, while the desktop window runs. Messages from other threads are
// shown on the user-interface thread, and the caller waits for them.

#include "platform/message_box.h"

class CQtMessageBox final : public KFX_MessageBoxHandler {
 public:
  void Show(const char* text, const char* caption, KFX_MessageIcon icon) override;
};

// Installs a CQtMessageBox in the program services for its lifetime and
// puts the earlier handler back afterwards.
class CQtMessageBoxScope {
 public:
  CQtMessageBoxScope();
  ~CQtMessageBoxScope();
  CQtMessageBoxScope(const CQtMessageBoxScope&) = delete;
  CQtMessageBoxScope& operator=(const CQtMessageBoxScope&) = delete;

 private:
  CQtMessageBox box_;
  KFX_MessageBoxHandler* previous_;
};
