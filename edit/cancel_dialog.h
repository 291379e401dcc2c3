#pragma once
// The wizard's small boxes: the yes/no question asked before a page is
// cancelled (and before the history is reset), and the box shown while the
// corrected job is written to its job log.

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

// Asks a question from the string table. "Yes" on the left, "No" on the
// right as the default button; "No", Escape and closing the box answer no.
// exec() gives Accepted for yes and Rejected for no.
class CCancelDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CCancelDialog(QWidget* parent = nullptr);
  // The question: string `id` of the active table.
  void SetQuestion(uint32_t id);
  // Shows the box and waits: true when the user answered yes.
  bool Ask();

  QLabel* Question() const { return question_; }
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }

 private:
  QLabel* question_;
  QPushButton* yes_;
  QPushButton* no_;
};

// "Please Wait... Saving to Fdat file": modeless, takes no focus, centred
// over its parent (or the screen).
class CSavingChangesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CSavingChangesDialog(QWidget* parent = nullptr);
  // Shows the box centred and lets it paint before the caller goes on.
  void ShowCentred();

  QLabel* Message() const { return message_; }

 private:
  QLabel* message_;
};
