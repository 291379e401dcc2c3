/*
 * Shows up to five products of a job record for editing, and writes the edits back to the page's
 * copy of the record and to the product history. SetRecord fills the blocks through Initialise.
 * Ticking a mix box changes the record at once, because the choice of last page depends on it,
 * while the texts stay in the controls until Accept. Picking a name from the history fills the
 * rest of its block. The text table drives all of this: entry 0 belongs to the name box and entry
 * k + 1 to edit k.
 */
#include "edit/products_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <string>

#include "core/string_ids.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_texts.h"
#include "edit/own_product_names.h"
#include "edit/page_controls.h"

using fdat_edit::FieldText;
using fdat_edit::Id;
using fdat_edit::kEditWidth;
using fdat_edit::NewEdit;
using fdat_edit::NewGroup;
using fdat_edit::SetField;
using fdat_edit::ShowText;
using fdat_edit::Stored;
using fdat_edit::StringText;
using fdat_edit::UseOwnProductNames;

namespace {

// `limit` counts the characters a control takes and `size` the bytes of the record field. `field`
// returns a pointer into the product it is given, so one entry serves both reading and writing.
struct ProductText {
  uint32_t label;
  int limit;
  char* (*field)(FDAT_PRODUCT_INFORMATION&);
  std::size_t size;
  const char* historyField;
};

// Expands to two initialisers, `field` and `size`, so the pointer and its size come from the same
// member. The lambda captures nothing, which lets it convert to a plain function pointer.
#define FDAT_PRODUCT_FIELD(member) \
  [](FDAT_PRODUCT_INFORMATION& p) -> char* { return p.member; }, sizeof(FDAT_PRODUCT_INFORMATION::member)

// Offsets 0 to 4 of a block: the name box, then the four edits.
const ProductText kProductTexts[5] = {
    {IDS_EDIT_NAME, 24, FDAT_PRODUCT_FIELD(name), "Name"},
    {IDS_EDIT_MANUFACTURER, 99, FDAT_PRODUCT_FIELD(manufacturer), "Manufacturer"},
    {IDS_EDIT_EPA_NUMBER, 49, FDAT_PRODUCT_FIELD(epaNumber), "EpaNumber"},
    {IDS_EDIT_TARGET_PESTS, 99, FDAT_PRODUCT_FIELD(targetPests), "TargetPests"},
    {IDS_EDIT_NH3_TANK, 49, FDAT_PRODUCT_FIELD(tankNumber), "NH3TankNumber"},
};

#undef FDAT_PRODUCT_FIELD

const uint32_t kProductTitles[5] = {IDS_EDIT_PRODUCT_1, IDS_EDIT_PRODUCT_2, IDS_EDIT_PRODUCT_3, IDS_EDIT_PRODUCT_4,
                                    IDS_EDIT_PRODUCT_5};

}  // namespace

CEditProductsDataDialog::CEditProductsDataDialog(QWidget* parent)
    : CEditPage(parent, "18006", IDS_EDIT_PRODUCTS_CAPTION, "6") {
  for (int i = 0; i < kBlocks; ++i) {
    Block& block = blocks_[i];
    QFormLayout* form = nullptr;
    QGroupBox* group = NewGroup(kProductTitles[i], &form, this);
    // Each block takes six numbers in a row. For i = 1 the name box is 18028, the edits are 18029
    // to 18032 and the mix box is 18033.
    const int first = 18022 + 6 * i;
    block.name = NewNameBox(QByteArray::number(first).constData(), kProductTexts[0].limit);
    form->addRow(StringText(kProductTexts[0].label), block.name);
    for (int k = 0; k < 4; ++k) {
      block.edits[k] = NewEdit(QByteArray::number(first + 1 + k).constData(), kProductTexts[k + 1].limit, this);
      form->addRow(StringText(kProductTexts[k + 1].label), block.edits[k]);
    }
    block.mix = new QCheckBox(StringText(IDS_EDIT_PRODUCT_MIX), this);
    block.mix->setObjectName(Id(first + 5));
    form->addRow(QString(), block.mix);
    // Three groups to a row: blocks 0 to 2 fill row 0, blocks 3 and 4 the first two cells of row
    // 1.
    Body()->addWidget(group, i / 3, i % 3);
    // `clicked` comes from the user and not from setChecked, so Initialise can set the box without
    // writing to the record.
    connect(block.mix, &QCheckBox::clicked, this, [this, i] { MixClicked(i); });
    connect(block.name, &QComboBox::activated, this, [this, i](int index) { ProductChosen(i, index); });
  }
  auto* caution = new QLabel(StringText(IDS_EDIT_CAUTION), this);
  caution->setObjectName(QStringLiteral("1041"));
  caution->setWordWrap(true);
  caution->setAlignment(Qt::AlignCenter);
  caution->setFrameShape(QFrame::StyledPanel);
  caution->setMargin(8);
  Body()->addWidget(caution, 1, 2, Qt::AlignVCenter);
  // The caution takes the free sixth cell; it must not widen its column.
  caution->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Reserves the height the wrapped text needs at a width of 250, since the ignored size hint no
  // longer speaks for the width.
  caution->setMinimumHeight(caution->heightForWidth(kEditWidth + 80));
  WatchTexts();
}

void CEditProductsDataDialog::SetRecord(const JobModel& record, const JobFacts& facts) {
  record_ = record;
  UseOwnProductNames(record_);
  facts_ = facts;
  Initialise();
}

// Products beyond the fifth have no block, and this page leaves them as they are in the record.
// With seven products the count is 5.
int CEditProductsDataDialog::Count() const { return std::min(record_.ProductCount(), kBlocks); }

bool CEditProductsDataDialog::Chained(int block) const {
  // The channel test must come before `inChain` is read, as it keeps the index within
  // FDAT_MAX_CHANNELS.
  return facts_.chainingActive && block < FDAT_MAX_CHANNELS && record_.productChain.inChain[block] != 0 &&
         block != facts_.chainMaster;
}

void CEditProductsDataDialog::Initialise() {
  if (history_) history_->SelectSection("ProductHistory");
  for (int i = 0; i < kBlocks; ++i) {
    Block& block = blocks_[i];
    const bool present = i < Count();
    FDAT_PRODUCT_INFORMATION empty{};
    // A block without a product shows this zeroed one, which clears texts left from an earlier
    // record.
    FDAT_PRODUCT_INFORMATION& product = present ? record_.products[i] : empty;
    FillNameBox(block.name, "Products", FieldText(product.name));
    for (int k = 0; k < 4; ++k) {
      const ProductText& t = kProductTexts[k + 1];
      ShowText(block.edits[k], FieldText(t.field(product), t.size));
    }
    const bool mix = present && product.isMix;
    block.mix->setChecked(mix);
    const bool editable = Editable(i);
    // The mix box stays enabled for a mix, unlike the name and edits, so that the user can untick
    // it again.
    block.mix->setEnabled(editable);
    block.name->setEnabled(editable && !mix);
    for (QLineEdit* edit : block.edits) edit->setEnabled(editable && !mix);
  }
  UpdateNextLabel();
}

void CEditProductsDataDialog::UpdateNextLabel() {
  bool anyMix = false;
  for (int i = 0; i < Count(); ++i) anyMix = anyMix || record_.products[i].isMix;
  // One mix among the shown products is enough to make this page not the last.
  SetLastPage(!anyMix);
}

void CEditProductsDataDialog::MixClicked(int i) {
  Block& block = blocks_[i];
  const bool mix = block.mix->isChecked();
  // Blocks past the count have no product to write to.
  if (i < Count()) record_.products[i].isMix = mix ? 1 : 0;
  block.name->setEnabled(!mix);
  for (QLineEdit* edit : block.edits) edit->setEnabled(!mix);
  UpdateNextLabel();
}

void CEditProductsDataDialog::ProductChosen(int i, int index) {
  if (!history_) return;
  history_->SelectSection("ProductHistory");
  Block& block = blocks_[i];
  for (int k = 0; k < 4; ++k) {
    ShowText(block.edits[k], LookupItem(block.name, index, "Products", kProductTexts[k + 1].historyField));
  }
  block.mix->setChecked(LookupItem(block.name, index, "Products", "ProductMix") == QLatin1String("True"));
  // setChecked does not emit `clicked`, so the record, the enabled states and the next label are
  // brought in line by this call.
  MixClicked(i);
}

void CEditProductsDataDialog::Accept() {
  for (int i = 0; i < Count(); ++i) {
    // A chained block keeps what its record holds; its disabled controls are not read back.
    if (!Editable(i)) continue;
    FDAT_PRODUCT_INFORMATION& product = record_.products[i];
    const Block& block = blocks_[i];
    SetField(product.name, block.name->currentText(), kProductTexts[0].limit);
    for (int k = 0; k < 4; ++k) {
      const ProductText& t = kProductTexts[k + 1];
      SetField(t.field(product), t.size, block.edits[k]->text(), t.limit);
    }
  }
  if (!history_) return;
  history_->SelectSection("ProductHistory");
  for (int i = 0; i < Count(); ++i) {
    FDAT_PRODUCT_INFORMATION& product = record_.products[i];
    // The key is read back from the record after the first loop, so it is the name as stored there
    // and not the raw text of the box. This loop also takes in chained products.
    const std::string name = Stored(product.name, sizeof product.name);
    if (name.empty()) continue;
    if (!history_->MatchKey("Products", "Name", name.c_str())) {
      history_->AddEntry("Products", "Product", history_fields::kProduct, name.c_str(), 1, 6);
    }
    // Starts at 1 because entry 0, the name, is the key the fields are filed under.
    for (int k = 1; k < 5; ++k) {
      const ProductText& t = kProductTexts[k];
      history_->UpdateField("Products", name.c_str(), t.historyField, Stored(t.field(product), t.size).c_str());
    }
    history_->UpdateField("Products", name.c_str(), "ProductMix", product.isMix ? "True" : "False");
  }
}
