#pragma once
// Driving real widgets from a test as a user does: answering modal dialogs
// when they show, typing key by key, choosing from drop-down lists, clicking
// check boxes where their indicator is.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace fdattest {

inline bool g_missedDialog = false;

// Closes every modal window that is up; a dialog ends with the result 2
// (Cancel, without the question that rejecting may ask first).
inline void CloseModalWindows() {
  for (int guard = 0; guard < 16; ++guard) {
    QWidget* open = QApplication::activeModalWidget();
    if (!open) return;
    if (auto* dialog = qobject_cast<QDialog*>(open))
      dialog->done(2);
    else
      open->close();
  }
}

// Runs `action` on the next modal dialog of type T once it shows (the dialog
// is shown by a call that does not return until it closes). A dialog
// that never shows is noted in g_missedDialog, and whatever modal window is
// up instead is closed so that the test ends.
template <class T>
inline void OnModal(std::function<void(T*)> action) {
  auto* timer = new QTimer;
  auto deadline = std::make_shared<QDeadlineTimer>(5000);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, action] {
    T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      action(dialog);
      // A check that failed inside the action leaves its dialogs open:
      // close them so that the test can end and report.
      if (QTest::currentTestFailed()) CloseModalWindows();
    } else if (deadline->hasExpired()) {
      timer->stop();
      timer->deleteLater();
      g_missedDialog = true;
      CloseModalWindows();
    }
  });
  timer->start();
}

template <class T = QWidget>
inline T* Control(QWidget* page, int id) {
  return page->findChild<T*>(QString::number(id));
}

// Clicks a check box where the user does: on its indicator.
inline void ClickBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Picks `text` in a name box's list, as the user does with the drop-down.
inline void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  QVERIFY2(index >= 0, qPrintable(box->objectName() + ": no item " + text));
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Replaces a control's text by typing, as the user does.
inline void Type(QWidget* control, const QString& text) {
  if (auto* box = qobject_cast<QComboBox*>(control)) control = box->lineEdit();
  // Into the control first: leaving the one before may fill this one (a
  // name chosen from a list fills the fields beside it).
  control->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->clear();
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
    multi->clear();
  }
  // Key by key, each with its text, as a keyboard with these letters sends
  // them; a line break is the Return key.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\n')) {
      QTest::keyClick(control, Qt::Key_Return);
      continue;
    }
    QString key(text[i]);
    if (text[i].isHighSurrogate() && i + 1 < text.size()) key += text[++i];
    QTest::sendKeyEvent(QTest::Press, control, Qt::Key_unknown, key, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, control, Qt::Key_unknown, key, Qt::NoModifier);
  }
}

inline QString Text(QWidget* control) {
  if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) return multi->toPlainText();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  return {};
}

}  // namespace fdattest
