#include "platform/qt/qt_gui_runtime.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// QGuiApplication keeps references to its arguments for its whole life.
int g_argc = 1;
char g_name[] = "FdatViewer";
char* g_argv[] = {g_name, nullptr};

}  // namespace

KFX_QtGuiRuntime::KFX_QtGuiRuntime() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(g_argc, g_argv);
}

KFX_QtGuiRuntime::~KFX_QtGuiRuntime() = default;

bool KFX_QtGuiRuntime::Available() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
