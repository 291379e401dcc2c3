#pragma once
// The pages of the edit wizard: the job data page, the products page and the
// ingredients page of one tank-mix product. Each page works on its own copy
// of the whole job record: the wizard hands the record in before showing the
// page (SetRecord, SetProduct) and takes the copy back when the user accepts
// the page (GetRecord). Every name box offers the earlier entries of the
// history store and fills the related fields when one is chosen; accepting a
// page adds what was typed to the history in memory.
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
#include <QPlainTextEdit>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "jobdata/job_model.h"

class EditFdatHistory;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// A multi-line edit that accepts at most `limit` characters of the record
// (a line break counts as one).
class CLimitedTextEdit : public QPlainTextEdit {
 public:
  explicit CLimitedTextEdit(int limit, QWidget* parent = nullptr);
  int Limit() const { return limit_; }

 private:
  void Trim();
  int limit_;
};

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

// The job data page: customer, operator, field, conditions, tip size,
// notes and weather (dialog 178).
class CEditFdatDataDialog : public CEditPage {
  Q_OBJECT

 public:
  explicit CEditFdatDataDialog(QWidget* parent = nullptr);
  // The facts are not used by this page; they are taken for symmetry.
  void SetRecord(const JobModel& record, const JobFacts& facts = {});

 protected:
  void Initialise() override;
  void Accept() override;

 private:
  void CustomerChosen(int index);
  void OperatorChosen(int index);
  void FieldChosen(int index);

  QComboBox* customer_;
  QComboBox* operator_;
  QComboBox* field_;
  QComboBox* tipSize_;
  QComboBox* observationTime_;
};

// The products page: five blocks "Product 1" to "Product 5" (dialog 18006).
class CEditProductsDataDialog : public CEditPage {
  Q_OBJECT

 public:
  static constexpr int kBlocks = 5;

  explicit CEditProductsDataDialog(QWidget* parent = nullptr);
  // The record and the chaining facts (whether chaining is active and which
  // product is the chain master; the chain bytes come from the record).
  void SetRecord(const JobModel& record, const JobFacts& facts);

  // The controls of block i (0-based): the name box 18022 + 6i, the four
  // edits, the Product Mix box 18027 + 6i.
  QComboBox* NameBox(int block) const { return blocks_[block].name; }
  QLineEdit* Edit(int block, int which) const { return blocks_[block].edits[which]; }
  QCheckBox* MixBox(int block) const { return blocks_[block].mix; }

 protected:
  void Initialise() override;
  void Accept() override;

 private:
  struct Block {
    QComboBox* name = nullptr;
    QLineEdit* edits[4] = {};
    QCheckBox* mix = nullptr;
  };
  int Count() const;
  // A chained product other than the chain master: its data comes from the
  // master and its block stays disabled.
  bool Chained(int block) const;
  bool Editable(int block) const { return block < Count() && !Chained(block); }
  void MixClicked(int block);
  void ProductChosen(int block, int index);
  void UpdateNextLabel();

  Block blocks_[kBlocks];
};

// The ingredients page of one tank-mix product: the mix name and five
// blocks "Ingredient One" to "Ingredient Five" (dialog 183).
class CEditIngredientsDataDialog : public CEditPage {
  Q_OBJECT

 public:
  static constexpr int kBlocks = 5;

  explicit CEditIngredientsDataDialog(QWidget* parent = nullptr);
  // The record and the index of the product whose ingredients are edited.
  void SetProduct(const JobModel& record, const JobFacts& facts, int index);
  int ProductIndex() const { return index_; }

  QLabel* ProductNumber() const { return productNumber_; }
  QComboBox* MixBox() const { return mix_; }
  // Block k (0-based): the name box 18056 + 5k and the four edits
  // (manufacturer, EPA number, target pests, ratio).
  QComboBox* NameBox(int block) const { return blocks_[block].name; }
  QLineEdit* Edit(int block, int which) const { return blocks_[block].edits[which]; }

 protected:
  void Initialise() override;
  void Accept() override;

 private:
  struct Block {
    QComboBox* name = nullptr;
    QLineEdit* edits[4] = {};
  };
  void IngredientChosen(int block, int index);
  void MixChosen(int index);

  int index_ = 0;
  QLabel* productNumber_;
  QComboBox* mix_;
  Block blocks_[kBlocks];
};
