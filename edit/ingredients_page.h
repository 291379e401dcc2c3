#pragma once
// The page of the edit wizard for each tank-mix product; what every page does
// is in edit_page.h.

#include "edit/edit_page.h"
#include "jobdata/job_model.h"

class QComboBox;
class QLabel;
class QLineEdit;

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
