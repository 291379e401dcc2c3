#pragma once
// How the core library posts a message to the main window's queue. The main
// window installs a hook while it exists and removes it before it goes; with
// no hook installed every post is refused. The hook may be called from any
// thread (timer workers post), so it must only queue the message; the window
// handles it later on its own thread.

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
}

// Installs the hook (not owned); nullptr removes it. Returns the previous one.
inline KFX_MessagePostHook* KFX_SetMessagePostHook(KFX_MessagePostHook* hook) {
  return kfx_detail::messagePostHook.exchange(hook);
}

// Posts through the installed hook; false when there is none.
inline bool KFX_PostWindowMessage(void* window, unsigned message, void* param) {
  KFX_MessagePostHook* hook = kfx_detail::messagePostHook.load();
  return hook ? hook->PostToWindow(window, message, param) : false;
}
