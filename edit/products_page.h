#pragma once
// The second page of the edit wizard; what every page does is in edit_page.h.

#include "edit/edit_page.h"
#include "jobdata/job_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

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
