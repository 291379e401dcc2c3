/*
 * Shows and edits the mix name and the five ingredients of one product of the job record.
 * SetProduct takes a working copy of the record and Initialise fills the controls from it; nothing
 * goes back into that copy until Accept. Choosing a mix or an ingredient from a list only copies
 * history values into the controls. Accept writes the controls into the record first and then
 * feeds the history from the stored fields, so both hold the same text. One table of five rows
 * drives building, filling and storing alike.
 */
#include "edit/ingredients_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <string>

#include "core/string_ids.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_texts.h"
#include "edit/own_product_names.h"
#include "edit/page_controls.h"
#include "platform/qt/windows1252.h"

using fdat_edit::Bytes;
using fdat_edit::FieldText;
using fdat_edit::NewEdit;
using fdat_edit::NewGroup;
using fdat_edit::SetField;
using fdat_edit::ShowText;
using fdat_edit::Stored;
using fdat_edit::StringText;
using fdat_edit::UseOwnProductNames;

namespace {

// The accessor returns a bare pointer, which loses the array bound, so the size travels beside it
// for FieldText and SetField.
struct IngredientText {
  uint32_t label;
  int limit;
  char* (*field)(FDAT_INGREDIENT&);
  std::size_t size;
  const char* historyField;
};

// Expands to two initialisers, accessor and size, so that both come from the same member.
#define FDAT_INGREDIENT_FIELD(member) \
  [](FDAT_INGREDIENT& g) -> char* { return g.member; }, sizeof(FDAT_INGREDIENT::member)

// The order matters: row 0 is the name box and rows 1 to 4 are edits 0 to 3, which is why edit j
// is paired with row j + 1.
const IngredientText kIngredientTexts[5] = {
    {IDS_EDIT_NAME, 24, FDAT_INGREDIENT_FIELD(name), "Name"},
    {IDS_EDIT_MANUFACTURER, 99, FDAT_INGREDIENT_FIELD(manufacturer), "Manufacturer"},
    {IDS_EDIT_EPA_NUMBER, 49, FDAT_INGREDIENT_FIELD(epaNumber), "EpaNumber"},
    {IDS_EDIT_TARGET_PESTS, 99, FDAT_INGREDIENT_FIELD(targetPests), "TargetPests"},
    {IDS_EDIT_RATIO, 14, FDAT_INGREDIENT_FIELD(ratio), "Ratio"},
};

#undef FDAT_INGREDIENT_FIELD

const uint32_t kIngredientTitles[5] = {IDS_EDIT_INGREDIENT_1, IDS_EDIT_INGREDIENT_2, IDS_EDIT_INGREDIENT_3,
                                       IDS_EDIT_INGREDIENT_4, IDS_EDIT_INGREDIENT_5};

}  // namespace

CEditIngredientsDataDialog::CEditIngredientsDataDialog(QWidget* parent)
    : CEditPage(parent, "183", IDS_EDIT_INGREDIENTS_CAPTION, "6") {
  // The product and its mix name on top.
  auto* top = new QGroupBox(StringText(IDS_EDIT_PRODUCT_MIX), this);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->addWidget(new QLabel(StringText(IDS_EDIT_PRODUCT), this));
  productNumber_ = new QLabel(this);
  productNumber_->setObjectName(QStringLiteral("18087"));
  productNumber_->setMinimumWidth(24);
  topLayout->addWidget(productNumber_);
  topLayout->addSpacing(18);
  auto* nameLabel = new QLabel(StringText(IDS_EDIT_NAME), this);
  topLayout->addWidget(nameLabel);
  mix_ = NewNameBox("18055", 24);
  nameLabel->setBuddy(mix_);
  topLayout->addWidget(mix_);
  topLayout->addStretch();
  Body()->addWidget(top, 0, 0, 1, 3);
  // Qt emits activated only for a choice the user makes, so filling the box from code does not
  // overwrite the ingredients.
  connect(mix_, &QComboBox::activated, this, &CEditIngredientsDataDialog::MixChosen);

  for (int k = 0; k < kBlocks; ++k) {
    Block& block = blocks_[k];
    QFormLayout* form = nullptr;
    QGroupBox* group = NewGroup(kIngredientTitles[k], &form, this);
    // Five consecutive ids per block: block 2 starts at 18066 for its name box, and its edits are
    // 18067 to 18070.
    const int first = 18056 + 5 * k;
    block.name = NewNameBox(QByteArray::number(first).constData(), kIngredientTexts[0].limit);
    form->addRow(StringText(kIngredientTexts[0].label), block.name);
    for (int j = 0; j < 4; ++j) {
      block.edits[j] = NewEdit(QByteArray::number(first + 1 + j).constData(), kIngredientTexts[j + 1].limit, this);
      form->addRow(StringText(kIngredientTexts[j + 1].label), block.edits[j]);
    }
    // Three groups to a row below the top group: blocks 0 to 2 land in row 1, blocks 3 and 4 in
    // row 2.
    Body()->addWidget(group, 1 + k / 3, k % 3);
    connect(block.name, &QComboBox::activated, this, [this, k](int index) { IngredientChosen(k, index); });
  }
  WatchTexts();
}

// The names are restored in the copy before Initialise reads them, and Initialise relies on all
// the members set here, so it runs last.
void CEditIngredientsDataDialog::SetProduct(const JobModel& record, const JobFacts& facts, int index) {
  record_ = record;
  UseOwnProductNames(record_);
  facts_ = facts;
  index_ = index;
  Initialise();
}

void CEditIngredientsDataDialog::Initialise() {
  const int count = std::min(record_.ProductCount(), 5);
  const bool present = index_ >= 0 && index_ < count;
  productNumber_->setText(QString::number(index_ + 1));
  // The wizard hands the same history object to its other pages, which select sections of their
  // own, so this page selects its section again before it uses the lists.
  if (history_) history_->SelectSection("IngredientsHistory");
  // With an index outside the record the zeroed product makes every field show as empty, and the
  // code below needs no second path.
  FDAT_PRODUCT_INFORMATION empty{};
  FDAT_PRODUCT_INFORMATION& product = present ? record_.products[index_] : empty;
  FillNameBox(mix_, "Mixes", FieldText(product.name));
  for (int k = 0; k < kBlocks; ++k) {
    FillNameBox(blocks_[k].name, "Ingredients", FieldText(product.ingredients[k].name));
    for (int j = 0; j < 4; ++j) {
      const IngredientText& t = kIngredientTexts[j + 1];
      ShowText(blocks_[k].edits[j], FieldText(t.field(product.ingredients[k]), t.size));
    }
  }
  // Done on the last tank-mix product's page.
  bool later = false;
  // With mixes at indexes 1 and 3, page 1 finds a later one and is not last, while page 3 finds
  // none and is.
  for (int p = index_ + 1; p < count; ++p) later = later || record_.products[p].isMix;
  SetLastPage(!later);
}

void CEditIngredientsDataDialog::IngredientChosen(int k, int index) {
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  Block& block = blocks_[k];
  for (int j = 0; j < 4; ++j) {
    ShowText(block.edits[j], LookupItem(block.name, index, "Ingredients", kIngredientTexts[j + 1].historyField));
  }
}

// Works in two steps: the mix entry holds only ingredient names, under "Ingredient1" to
// "Ingredient5", and each name is then the key to that ingredient's own entry. All five blocks are
// rewritten, so text typed there before is replaced.
void CEditIngredientsDataDialog::MixChosen(int index) {
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  for (int k = 0; k < kBlocks; ++k) {
    const std::string field = "Ingredient" + std::to_string(k + 1);
    const std::string ingredient = Bytes(LookupItem(mix_, index, "Mixes", field.c_str()));
    Block& block = blocks_[k];
    ShowText(block.name, KFX_FromWindows1252(history_->LookupByKey("Ingredients", "Name", ingredient.c_str())));
    for (int j = 0; j < 4; ++j) {
      ShowText(block.edits[j], KFX_FromWindows1252(history_->LookupByKey(
                                   "Ingredients", kIngredientTexts[j + 1].historyField, ingredient.c_str())));
    }
  }
}

void CEditIngredientsDataDialog::Accept() {
  // Without a valid product there is nothing to write to, so neither the record nor the history
  // changes.
  if (index_ < 0 || index_ >= std::min(record_.ProductCount(), 5)) return;
  FDAT_PRODUCT_INFORMATION& product = record_.products[index_];
  SetField(product.name, mix_->currentText(), 25);
  for (int k = 0; k < kBlocks; ++k) {
    FDAT_INGREDIENT& ingredient = product.ingredients[k];
    SetField(ingredient.name, blocks_[k].name->currentText(), kIngredientTexts[0].limit);
    for (int j = 0; j < 4; ++j) {
      const IngredientText& t = kIngredientTexts[j + 1];
      SetField(t.field(ingredient), t.size, blocks_[k].edits[j]->text(), t.limit);
    }
  }
  // The record is complete at this point; a page without a history just skips the remembering.
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  // Read from the record field, not the box, so the key is the text after conversion and cutting.
  const std::string mixName = Stored(product.name, sizeof product.name);
  if (!mixName.empty() && !history_->MatchKey("Mixes", "MixName", mixName.c_str())) {
    history_->AddEntry("Mixes", "Ingredient", history_fields::kMix, mixName.c_str(), 1, 6);
  }
  for (int k = 0; k < kBlocks; ++k) {
    FDAT_INGREDIENT& ingredient = product.ingredients[k];
    const std::string name = Stored(ingredient.name, sizeof ingredient.name);
    // The name is the key of the entry, so a block without one has nothing to be remembered under.
    if (name.empty()) continue;
    if (!history_->MatchKey("Ingredients", "Name", name.c_str())) {
      history_->AddEntry("Ingredients", "Ingredient", history_fields::kIngredient, name.c_str(), 1, 5);
    }
    // Starts at 1 because row 0 is the name, which is already the key. If two blocks share a name,
    // the later block's values are the ones the history keeps; the record keeps both.
    for (int j = 1; j < 5; ++j) {
      const IngredientText& t = kIngredientTexts[j];
      history_->UpdateField("Ingredients", name.c_str(), t.historyField, Stored(t.field(ingredient), t.size).c_str());
    }
    // Slots count from 1 where blocks count from 0, matching the field names MixChosen reads.
    const std::string slot = "Ingredient" + std::to_string(k + 1);
    history_->UpdateField("Mixes", mixName.c_str(), slot.c_str(), name.c_str());
  }
}
