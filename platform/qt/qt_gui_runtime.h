#pragma once
// Fonts, images with text and PDF output need a QGuiApplication. A
// KFX_QtGuiRuntime makes one when the process has none, so that the
// command-line exports and the tests run anywhere: without a display
// (neither DISPLAY nor WAYLAND_DISPLAY set, and no platform chosen in
// QT_QPA_PLATFORM) it picks Qt's "offscreen" platform. It destroys only the
// application it made. Make it on the main thread, before any font is used.

#include <memory>

class QGuiApplication;

class KFX_QtGuiRuntime {
 public:
  KFX_QtGuiRuntime();
  ~KFX_QtGuiRuntime();
  KFX_QtGuiRuntime(const KFX_QtGuiRuntime&) = delete;
  KFX_QtGuiRuntime& operator=(const KFX_QtGuiRuntime&) = delete;

  // True when this object made the application.
  bool Created() const { return app_ != nullptr; }
  // True when a QGuiApplication (made here or elsewhere) is running.
  static bool Available();

 private:
  std::unique_ptr<QGuiApplication> app_;
};
