#pragma once
// Texts and buttons shared by the option dialogs: strings of the active
// string table converted from Windows-1252, and the OK, Cancel and Help
// buttons with their texts.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace fdat_dialogs {

// The text of string `id` of the active table ("" when it has none).
QString StringText(uint32_t id);
// The same with its printf conversions (%s, %d, ...) replaced in order by the
// values, and "%%" by "%"; a conversion without a value is left out.
QString StringText(uint32_t id, const QStringList& values);

// The texts of the OK and Cancel buttons: strings 1 and 2 of the active
// table, "OK" and "Cancel" when it has none, so that a button is never left
// without a text.
QString OkText();
QString CancelText();

// An OK/Cancel button box whose buttons accept and reject `dialog`; no Cancel
// button when `withCancel` is false (Escape and the window's close button
// still reject).
QDialogButtonBox* MakeButtons(QDialog* dialog, bool withCancel = true);

// The "Help" button (string 61639) of a dialog's buttons. Clicking it calls
// the handler; without one it is disabled, as the program has no help of its
// own to fall back on.
class HelpButton {
 public:
  explicit HelpButton(QDialogButtonBox* buttons);
  HelpButton(const HelpButton&) = delete;
  HelpButton& operator=(const HelpButton&) = delete;
  void SetHandler(std::function<void()> handler);
  QPushButton* Button() const { return button_; }

 private:
  QPushButton* button_;
  std::function<void()> handler_;
};

}  // namespace fdat_dialogs
