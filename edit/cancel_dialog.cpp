/*
 * Builds two small boxes from string-table texts: one blocks for a yes or no, the other stays up
 * while the caller works. Set a question with SetQuestion before Ask, which runs the modal loop
 * and reduces its result to a bool. ShowCentred returns at once, so the caller must hide or
 * destroy the box when its work ends.
 */
#include "edit/cancel_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/string_ids.h"
#include "edit/edit_texts.h"

namespace {

// The fallback keeps a button from being blank when the table has no text for it.
QString TextOr(uint32_t id, const char* fallback) {
  const QString text = fdat_edit::StringText(id);
  return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

CCancelDialog::CCancelDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("18009"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("18087"));
  question_->setAlignment(Qt::AlignCenter);
  question_->setWordWrap(true);
  question_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  question_->setMinimumWidth(260);

  yes_ = new QPushButton(TextOr(IDS_YES, "Yes"), this);
  yes_->setObjectName(QStringLiteral("2"));
  // Without autoDefault, Yes does not become the default on gaining focus, so Enter still means
  // No.
  yes_->setAutoDefault(false);
  no_ = new QPushButton(TextOr(IDS_NO, "No"), this);
  no_->setObjectName(QStringLiteral("1"));
  no_->setDefault(true);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question_);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CCancelDialog::SetQuestion(uint32_t id) { question_->setText(fdat_edit::StringText(id)); }

bool CCancelDialog::Ask() {
  // A box asked again would otherwise still have the focus on the button used last.
  no_->setFocus();
  return exec() == QDialog::Accepted;
}

CSavingChangesDialog::CSavingChangesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("186"));
  setModal(false);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  message_ = new QLabel(fdat_edit::StringText(IDS_SAVING_TO_FDAT_FILE), this);
  message_->setObjectName(QStringLiteral("32819"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(message_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSavingChangesDialog::ShowCentred() {
  // The size must be final before frameGeometry is read, or the centring uses the wrong one.
  adjustSize();
  QRect area;
  if (parentWidget()) {
    area = parentWidget()->window()->frameGeometry();
  } else if (QScreen* screen = QApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) {
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
  }
  show();
  // Paints now, as a caller busy saving doesn't run the event loop; user input stays queued, so no
  // click can re-enter the caller.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
