#include "app/fv_message_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "app/command_icons.h"
#include "app/command_ids.h"
#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"

FVMessageBox::FVMessageBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FVMessageBox"));
  setWindowTitle(fdat_dialogs::StringText(IDS_SHELL_MESSAGE_CAPTION));
  // The program's icon (#128), drawn when the application has none set.
  const QIcon programIcon =
      QApplication::windowIcon().isNull() ? DrawnCommandIcon(cmd::kMultiColor) : QApplication::windowIcon();
  setWindowIcon(programIcon);
  setModal(false);
  // A note, not a question: no close button, and it does not take the focus
  // from the window the user works in.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Going away never ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* icon = new QLabel;
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(programIcon.pixmap(side, side));
  icon->setAlignment(Qt::AlignCenter);
  message_ = new QLabel(QStringLiteral("MESSAGE"));
  message_->setObjectName(QStringLiteral("message"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(18, 16, 24, 16);
  layout->setSpacing(16);
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  layout->addWidget(message_, 1);
  setFixedSize(sizeHint());
}

void FVMessageBox::SetMessage(const QString& text) {
  message_->setText(text);
  message_->repaint();
}

QString FVMessageBox::Message() const { return message_->text(); }

void FVMessageBox::PlaceAtTop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const int x = area.left() + (area.width() - frameGeometry().width()) / 2;
  move(x, area.top() + area.height() / 8);
}

void FVMessageBox::ShowNow() {
  show();
  // (The offscreen platform of printing without a display has no stacking.)
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  // Painted before the command starts its work; input waits its turn.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
}
