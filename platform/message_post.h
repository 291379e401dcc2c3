#pragma once
// How the core library posts a message to the main window's queue. The main
// window installs a hook while it exists and removes it before it goes; with
// no hook installed every post is refused. The hook may be called from any
// thread (timer workers post), so it must only queue the message; the window
// handles it later on its own thread. The window that messages are posted to
// is recorded beside the hook (the program services record the application's
// main window).

#include <atomic>

// The platform's first message number free for the program's own use.
constexpr unsigned KFX_WINDOW_USER_MESSAGE = 1024;

class KFX_MessagePostHook {
 public:
  virtual ~KFX_MessagePostHook() = default;
  // Queues `message` with `param` for `window` (the opaque main window
  // handle of KFX_Application). False when the window refuses it; the
  // caller then keeps `param`.
  virtual bool PostToWindow(void* window, unsigned message, void* param) = 0;
};

namespace kfx_detail {
inline std::atomic<KFX_MessagePostHook*> messagePostHook{nullptr};
inline std::atomic<void*> messageWindow{nullptr};
}  // namespace kfx_detail

// Installs the hook (not owned); nullptr removes it. Returns the previous one.
inline KFX_MessagePostHook* KFX_SetMessagePostHook(KFX_MessagePostHook* hook) {
  return kfx_detail::messagePostHook.exchange(hook);
}

// Posts through the installed hook; false when there is none.
inline bool KFX_PostWindowMessage(void* window, unsigned message, void* param) {
  KFX_MessagePostHook* hook = kfx_detail::messagePostHook.load();
  return hook ? hook->PostToWindow(window, message, param) : false;
}

// Records the window (opaque handle) that posted messages go to; nullptr
// for none. Returns the previous one.
inline void* KFX_SetMessageWindow(void* window) { return kfx_detail::messageWindow.exchange(window); }

// The window that posted messages go to; null when none is recorded.
inline void* KFX_MessageWindow() { return kfx_detail::messageWindow.load(); }
