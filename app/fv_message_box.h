#pragma once
// FVMessageBox: the small modeless box that tells the user what a command
// from the desktop (open, print, export to shapefiles) is doing while it
// runs. Its owner creates it, places it (PlaceAtTop) and shows it, changes
// its text with SetMessage and destroys it when the command is done.

#include <QDialog>

class QLabel;

class FVMessageBox : public QDialog {
  Q_OBJECT

 public:
  explicit FVMessageBox(QWidget* parent = nullptr);

  // Replaces the text and paints it at once.
  void SetMessage(const QString& text);
  QString Message() const;
  // Keeps the box's horizontal place (centred on the screen when it has
  // none yet) and puts its top edge an eighth of the screen's height down.
  void PlaceAtTop();
  // Shows the box above the other windows and paints it now.
  void ShowNow();

 private:
  QLabel* message_ = nullptr;
};
