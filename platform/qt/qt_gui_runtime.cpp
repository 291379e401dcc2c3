#include "platform/qt/qt_gui_runtime.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

#include "platform/desktop_session.h"

namespace {

// QGuiApplication keeps references to its arguments for its whole life.
int g_argc = 1;
char g_name[] = "FdatViewer";
char* g_argv[] = {g_name, nullptr};

QtMessageHandler g_previous = nullptr;

// Without a session (a command run from cron or over ssh) Qt says that
// XDG_RUNTIME_DIR is not set and goes on with a private folder of its own;
// the command line has nothing to do about it, so that notice is dropped.
void QuietStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (g_previous)
    g_previous(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

KFX_QtGuiRuntime::KFX_QtGuiRuntime() {
  if (QCoreApplication::instance()) return;
  if (!KFX_HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
  g_previous = qInstallMessageHandler(QuietStart);
  app_ = std::make_unique<QGuiApplication>(g_argc, g_argv);
  qInstallMessageHandler(g_previous);
}

KFX_QtGuiRuntime::~KFX_QtGuiRuntime() = default;

bool KFX_QtGuiRuntime::Available() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
