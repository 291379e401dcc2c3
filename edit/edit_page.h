#pragma once
// What the pages of the edit wizard share. The job data page, the products
// page and the ingredients page of one tank-mix product (job_data_page.h,
// products_page.h, ingredients_page.h) are each a CEditPage.
//
// Each page works on its own copy of the whole job record: the wizard hands
// the record in before showing the page (SetRecord, SetProduct) and takes the
// copy back when the user accepts the page (GetRecord). Every name box offers
// the earlier entries of the history store and fills the related fields when
// one is chosen; accepting a page adds what was typed to the history in
// memory.
//
// exec() gives kNext when the page was accepted, kBack for Back, and kCancel
// when the user confirmed Cancel (or Escape, or closing the window).
// Controls carry their numbers as object names ("1042", "18022", ...).
//
// Only a pick from a name box's list (the drop-down list, or the list of
// completions that shows while typing) fills the fields beside it: leaving
// the box keeps the text as typed. A text field holding characters the job
// log cannot store is marked, the page says which characters they are, and
// Next (or Done) refuses until they are gone.

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "jobdata/job_model.h"

class EditFdatHistory;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

// What the pages share: the working copy, the history store, and the
// Back, Next (or Done) and Cancel buttons.
class CEditPage : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kNext = 1;
  static constexpr int kCancel = 2;
  static constexpr int kBack = 6;

  // What Done does on the last page before the page closes, given the
  // working copy with the page's changes: false keeps the page open, with
  // everything the user typed. None: the page closes.
  using Finish = std::function<bool(const JobModel&)>;
  void SetFinish(Finish finish) { finish_ = std::move(finish); }

  // The store the page reads and extends (not owned; null: no history).
  void SetHistory(EditFdatHistory* history) { history_ = history; }
  // The working copy: after kNext, the record with the page's changes.
  const JobModel& GetRecord() const { return record_; }
  // Button 1 reads Done.
  bool IsLastPage() const { return last_; }

  QPushButton* NextButton() const { return next_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* CancelButton() const { return cancel_; }
  // The note that names the characters the job log cannot store (hidden
  // while there are none).
  QLabel* UnstorableNote() const { return unstorable_; }

  // Fills the controls again from the working copy and the history, then
  // shows the page and waits.
  int exec() override;
  // Cancel, Escape and the window's close button ask first.
  void reject() override;

 protected:
  // `backId` is the Back button's number: 3 on the job data page, where it
  // stays disabled, 6 on the others.
  CEditPage(QWidget* parent, const char* dialogId, uint32_t caption, const char* backId);
  // Where the page puts its controls.
  QGridLayout* Body() const { return body_; }
  // Button 1 reads "Done" when this is the last page, "Next" otherwise.
  void SetLastPage(bool last);
  // Shows the working copy and the history in the controls.
  virtual void Initialise() = 0;
  // Reads the controls into the working copy and updates the history.
  virtual void Accept() = 0;

  // A name box: editable, a sorted drop-down list, `limit` characters.
  QComboBox* NewNameBox(const char* id, int limit);
  // Refills a name box with the keys of a history list (sorted, ignoring
  // letter case) and shows `text` in it.
  void FillNameBox(QComboBox* box, const char* list, const QString& text);
  // The field of the history entry whose key is item `index` of the box,
  // for display.
  QString LookupItem(QComboBox* box, int index, const char* list, const char* field);
  // Watches every text field of the page for characters the job log cannot
  // store; called once the page's controls are made.
  void WatchTexts();

  JobModel record_;
  JobFacts facts_;
  EditFdatHistory* history_ = nullptr;

 private:
  // Marks `field` (a line edit, a name box or a multi-line edit) when its
  // text holds characters the job log cannot store, clears the mark
  // otherwise, and updates the note.
  void MarkText(QWidget* field);
  // The marked characters of every field, each once.
  QStringList UnstorableCharacters() const;
  void UpdateNote();
  // Next on a page whose fields hold such characters: says so and puts the
  // typing cursor in the first of them. False when there are none.
  bool RefuseUnstorable();

  QGridLayout* body_;
  QLabel* unstorable_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
  std::vector<QWidget*> texts_;
  Finish finish_;
  bool last_ = false;
};
