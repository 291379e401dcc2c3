/*
 * Converts packed colour values to QColor and back, paints the swatch buttons and runs the dialog
 * in which three class colours and an override flag are edited. The dialog works on its own copy,
 * colors_, and the buttons mirror it: picking a colour updates one member of the copy and the
 * matching button together. Callers preset the dialog before exec and read it back only when it
 * was accepted, so a cancelled dialog changes nothing outside it. The command function at the end
 * takes its values from the document or the master report and gives them back to the same one.
 */
#include "app/dialogs/coverage_color_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "app/master_report.h"
#include "core/string_ids.h"

using fdat_dialogs::StringText;

// Red is the lowest byte: 0x000080FF gives red 255, green 128 and blue 0. The top byte is ignored.
QColor ColorFromValue(uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// The colour is brought to RGB first, since a QColor may hold another model such as HSV. Alpha is
// dropped and the top byte stays 0, so red 255, green 128, blue 0 gives 0x000080FF.
uint32_t ValueFromColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<uint32_t>(rgb.red()) | static_cast<uint32_t>(rgb.green()) << 8 |
         static_cast<uint32_t>(rgb.blue()) << 16;
}

// Push buttons in a dialog are auto-default unless told otherwise; with that on, Enter on a
// focused swatch would open the chooser instead of pressing OK.
CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

void CColorButton::SetColor(const QColor& color) {
  color_ = color;
  update();
}

QSize CColorButton::sizeHint() const { return QSize(72, 24); }

// Draws only the style's bevel and lays the colour over it, so the button looks native but shows
// no text. The face is inset by 2 pixels on each side, which leaves room for the focus frame.
void CColorButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 2, -2, -2);
  painter.fillRect(face, color_);
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
  // reduced by 1 to keep it on the face.
  painter.drawRect(face.adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // Grows the face by the 2 pixels taken off above, so the focus frame runs around the colour
    // and not across it.
    focus.rect = face.adjusted(-2, -2, 2, 2);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

CCoverageColorDialog::CCoverageColorDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(StringText(IDS_COVERAGE_MAP_COLORS));
  high_ = new CColorButton;
  ok_ = new CColorButton;
  low_ = new CColorButton;
  connect(high_, &QPushButton::clicked, this, &CCoverageColorDialog::ChooseHigh);
  connect(ok_, &QPushButton::clicked, this, &CCoverageColorDialog::ChooseOk);
  connect(low_, &QPushButton::clicked, this, &CCoverageColorDialog::ChooseLow);

  auto* colors = new QGridLayout;
  int row = 0;
  // The first element names std::pair so that the braced ones after it take its type. The buddy
  // link lets a mnemonic in a label move the focus to the button beside it.
  for (auto [id, button] : {std::pair{IDS_RATE_HIGH, high_}, {IDS_RATE_OK, ok_}, {IDS_RATE_LOW, low_}}) {
    auto* label = new QLabel(StringText(id));
    label->setBuddy(button);
    colors->addWidget(label, row, 0);
    colors->addWidget(button, row, 1);
    ++row;
  }
  colors->setColumnStretch(2, 1);

  override_ = new QCheckBox(StringText(IDS_ALWAYS_OVERRIDE));
  auto* noteBox = new QGroupBox(StringText(IDS_NOTE));
  auto* note = new QLabel(StringText(IDS_ALWAYS_OVERRIDE_NOTE));
  note->setWordWrap(true);
  note->setMinimumWidth(300);
  auto* noteLayout = new QVBoxLayout(noteBox);
  noteLayout->addWidget(note);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(colors);
  layout->addWidget(override_);
  layout->addWidget(noteBox);
  layout->addWidget(fdat_dialogs::MakeButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Gives the buttons the initial values of colors_, so they match it even before SetColors is
  // called.
  ShowColors();
}

void CCoverageColorDialog::SetColors(const CoverageColors& colors) {
  colors_ = colors;
  ShowColors();
}

void CCoverageColorDialog::SetOverride(bool on) { override_->setChecked(on); }

bool CCoverageColorDialog::GetOverride() const { return override_->isChecked(); }

void CCoverageColorDialog::ChooseHigh() { Choose(colors_.high, high_, StringText(IDS_RATE_HIGH)); }
void CCoverageColorDialog::ChooseOk() { Choose(colors_.ok, ok_, StringText(IDS_RATE_OK)); }
void CCoverageColorDialog::ChooseLow() { Choose(colors_.low, low_, StringText(IDS_RATE_LOW)); }

// `color` refers to a member of colors_, so assigning it changes what GetColors returns. Both
// early returns come before that assignment and leave colour and button as they were.
void CCoverageColorDialog::Choose(uint32_t& color, CColorButton* button, const QString& title) {
  QColorDialog chooser(ColorFromValue(color), this);
  chooser.setOption(QColorDialog::DontUseNativeDialog, true);
  // The title reuses the row's label without its closing colon: "High:" would end the caption as "
  // - High".
  QString caption = title;
  if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
  chooser.setWindowTitle(windowTitle() + QStringLiteral(" - ") + caption);
  if (chooser.exec() != QDialog::Accepted) return;
  const QColor chosen = chooser.selectedColor();
  if (!chosen.isValid()) return;
  color = ValueFromColor(chosen);
  // Converts back from the packed value, so the button shows exactly what is kept, without any
  // alpha.
  button->SetColor(ColorFromValue(color));
}

void CCoverageColorDialog::ShowColors() {
  high_->SetColor(ColorFromValue(colors_.high));
  ok_->SetColor(ColorFromValue(colors_.ok));
  low_->SetColor(ColorFromValue(colors_.low));
}

bool ShowCoverageColorDialog(QWidget* parent, CoverageColors& colors, bool& override) {
  CCoverageColorDialog dialog(parent);
  dialog.SetColors(colors);
  dialog.SetOverride(override);
  if (dialog.exec() != QDialog::Accepted) return false;
  colors = dialog.GetColors();
  override = dialog.GetOverride();
  return true;
}

// The dialog edits local copies, and a cancel returns before any setter runs. A null document
// selects the master report for both reading and writing.
bool EditCoverageColors(QWidget* parent, CFdatViewerDoc* document) {
  TALVO::REPORT::TEMPLATE& master = TheMasterReport();
  CoverageColors colors = document ? document->GetCoverageColors() : master.GetCoverageColors();
  bool override = document ? document->GetColorOverride() : master.GetColorOverride();
  if (!ShowCoverageColorDialog(parent, colors, override)) return false;
  if (document) {
    document->SetColorOverride(override);
    document->SetCoverageColors(colors);
  } else {
    master.SetColorOverride(override);
    master.SetCoverageColors(colors);
  }
  return true;
}
