/*
 * Turns a message from the program services into a modal dialog on the user-interface thread,
 * whichever thread sends it. A scope object registers the handler and restores the one before it.
 */
#include "app/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "core/program_services.h"
#include "platform/qt/windows1252.h"

namespace {

void ShowNow(const QString& text, const QString& caption, KFX_MessageIcon icon) {
  QMessageBox::Icon kind = QMessageBox::Information;
  if (icon == KFX_MessageIcon::Warning) kind = QMessageBox::Warning;
  if (icon == KFX_MessageIcon::Error) kind = QMessageBox::Critical;
  QMessageBox box(kind, caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace

void CQtMessageBox::Show(const char* text, const char* caption, KFX_MessageIcon icon) {
  // The engine's texts are Windows-1252.
  const QString qtext = KFX_FromWindows1252(text ? text : "");
  const QString qcaption = KFX_FromWindows1252(caption ? caption : "");
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    ShowNow(qtext, qcaption, icon);
    return;
  }
  // The lambda may capture by reference because this call returns only after the dialog closes. On
  // the application's own thread a blocking call would deadlock, hence the test above.
  QMetaObject::invokeMethod(app, [&] { ShowNow(qtext, qcaption, icon); }, Qt::BlockingQueuedConnection);
}

CQtMessageBoxScope::CQtMessageBoxScope() : previous_(theProgramServices.SetMessageBoxHandler(&box_)) {}
// Scopes must end in the reverse order of their creation, or a handler already destroyed could be
// put back.
CQtMessageBoxScope::~CQtMessageBoxScope() { theProgramServices.SetMessageBoxHandler(previous_); }
