/*
 * Turns string numbers into Qt texts and builds the standard dialog buttons from them. Each lookup
 * goes through the one-argument StringText, which converts the table's Windows-1252 bytes; the
 * formatting overload and the button texts build on it.
 */
#include "app/dialogs/dialog_texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <utility>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/windows1252.h"

namespace fdat_dialogs {
namespace {

QString TextOr(uint32_t id, const char* fallback) {
  const QString text = StringText(id);
  return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

QString StringText(uint32_t id) { return KFX_FromWindows1252(KFX_LoadString(id)); }

// Values are inserted as they come; flags, width and precision are skipped, not applied. With the
// values "3" and "x", "%d of %s" gives "3 of x"; with "3" alone it gives "3 of ".
QString StringText(uint32_t id, const QStringList& values) {
  const QString text = StringText(id);
  QString out;
  out.reserve(text.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A percent sign that ends the text has nothing to convert and is copied like any other
    // character.
    if (text[i] != u'%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // Flags, width, precision and length up to the conversion letter.
    qsizetype end = i + 1;
    while (end < text.size() && !QStringLiteral("sdiuxXfeEgGcp").contains(text[end])) ++end;
    // No conversion letter follows, so the rest of the text is kept unchanged, percent sign
    // included.
    if (end >= text.size()) {
      out += text.mid(i);
      break;
    }
    if (next < values.size()) out += values[next++];
    // Continues after the conversion letter; the loop's own increment steps over it.
    i = end;
  }
  return out;
}

QString OkText() { return TextOr(IDS_OK, "OK"); }
QString CancelText() { return TextOr(IDS_CANCEL, "Cancel"); }

QDialogButtonBox* MakeButtons(QDialog* dialog, bool withCancel) {
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QDialogButtonBox::Ok)->setText(OkText());
  if (withCancel) buttons->addButton(QDialogButtonBox::Cancel)->setText(CancelText());
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

HelpButton::HelpButton(QDialogButtonBox* buttons) : button_(buttons->addButton(QDialogButtonBox::Help)) {
  button_->setText(TextOr(IDS_HELP, "Help"));
  button_->setEnabled(false);
  // The handler is looked up at each click, so SetHandler can replace it later. The lambda keeps
  // `this`, so this object must outlive any click on the button and cannot be copied.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] {
    if (handler_) handler_();
  });
}

void HelpButton::SetHandler(std::function<void()> handler) {
  handler_ = std::move(handler);
  button_->setEnabled(static_cast<bool>(handler_));
}

}  // namespace fdat_dialogs
