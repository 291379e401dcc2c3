/*
 * Implements the tree of report items. Containers own their children and answer questions about
 * visibility, leaves, height and names by passing them down the tree, while simple items reset and
 * measure themselves. The layout loader fills the lists and looks up fonts by name; page drawing
 * then walks the leaves in list order and writes page numbers through the by-name setter. Pictures
 * and platform fonts are made on first request, kept for later calls and left behind when an item
 * is copied.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/font.h"
#include "report/image.h"
#include "report/item.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "report/region.h"
#include "report/text.h"

namespace TALVO::REPORT {

namespace {

// A null value removes the string, while "" is stored as a present, empty string. The value must
// not point into the target itself, because emplace destroys the old string before building the
// new one.
void Assign(std::optional<std::string>& target, const char* value) {
  if (value) {
    target.emplace(value);
  } else {
    target.reset();
  }
}

// Pages, sections, areas and plain lists are searched by the by-name operations.
bool IsSearched(const ITEM* item) {
  uint8_t t = item->GetType();
  return t == TYPE_PAGE || t == TYPE_SECTION || t == TYPE_AREA || t == TYPE_ARRAY;
}

}  // namespace

// ---- ITEM ------------------------------------------------------------------

uint16_t ITEM::GetNameSize() const { return name_ ? static_cast<uint16_t>(name_->size() + 1) : 0; }

void ITEM::SetName(const char* name) { Assign(name_, name); }

// An item without a name matches nothing, not even "", and a null name matches no item.
bool ITEM::IsNamed(const char* name) const { return name && name_ && *name_ == name; }

// ---- ITEM_ARRAY ------------------------------------------------------------

ITEM_ARRAY::ITEM_ARRAY(const ITEM_ARRAY& other) : ITEM(other) {
  items_.reserve(other.items_.size());
  // Null slots are copied as null, so child indexes are the same in both lists.
  for (const auto& child : other.items_) items_.push_back(child ? child->Clone() : nullptr);
}

ITEM_ARRAY& ITEM_ARRAY::operator=(const ITEM_ARRAY& other) {
  if (this != &other) {
    // The full copy is made before this list gives up its children, so a failure while cloning
    // leaves them in place, and the source may even be one of this list's own descendants.
    ITEM_ARRAY copy(other);
    ITEM::operator=(copy);
    items_ = std::move(copy.items_);
  }
  return *this;
}

// One visible child makes the list visible. A list that is empty or holds only null slots counts
// as hidden.
bool ITEM_ARRAY::IsHidden() const {
  if (hidden_) return true;
  for (const auto& child : items_)
    if (child && !child->IsHidden()) return false;
  return true;
}

// Showing a list also shows children that had been hidden one by one; their earlier state is not
// remembered.
void ITEM_ARRAY::SetHidden(bool hidden) {
  hidden_ = hidden;
  for (auto& child : items_)
    if (child) child->SetHidden(hidden);
}

int ITEM_ARRAY::GetLeafCount() const {
  int count = 0;
  for (const auto& child : items_)
    if (child) count += child->GetLeafCount();
  return count;
}

const ITEM* ITEM_ARRAY::GetLeaf(int index) const { return const_cast<ITEM_ARRAY*>(this)->GetLeaf(index); }

// Leaves are numbered across the children in list order. With children of 2 and 3 leaves, index 3
// passes the first child, becomes 1 and selects the second leaf of the second child.
ITEM* ITEM_ARRAY::GetLeaf(int index) {
  if (index < 0) return nullptr;
  for (auto& child : items_) {
    if (!child) continue;
    int leaves = child->GetLeafCount();
    if (index < leaves) return child->GetLeaf(index);
    index -= leaves;
  }
  return nullptr;
}

// The children stay in the list and are reset in place, so the count does not change.
void ITEM_ARRAY::Clear() {
  ITEM::Clear();
  for (auto& child : items_)
    if (child) child->Clear();
}

std::unique_ptr<ITEM> ITEM_ARRAY::Clone() const { return std::make_unique<ITEM_ARRAY>(*this); }

int ITEM_ARRAY::GetHeight() const {
  int height = 0;
  for (const auto& child : items_)
    if (child && !child->IsHidden()) height = std::max(height, child->GetHeight());
  return height;
}

// All children are drawn from the same origin, so the result is the largest child result, not the
// sum.
int ITEM_ARRAY::Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) {
  int lowest = 0;
  for (auto& child : items_)
    if (child && !child->IsHidden()) lowest = std::max(lowest, child->Draw(surface, x, y, context));
  return lowest;
}

// The list keeps ownership of the returned item. Null means either a bad index or an empty slot.
ITEM* ITEM_ARRAY::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

int ITEM_ARRAY::Add(std::unique_ptr<ITEM> item) {
  items_.push_back(std::move(item));
  return GetCount() - 1;
}

// Looks at direct children only, unlike Find, which also descends into containers.
int ITEM_ARRAY::IndexOf(const char* name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] && items_[i]->IsNamed(name)) return static_cast<int>(i);
  return -1;
}

// Depth first: a container is tested before its contents, and its contents before its next
// sibling. The first match wins.
ITEM* ITEM_ARRAY::Find(const char* name) const {
  for (const auto& child : items_) {
    if (!child) continue;
    if (child->IsNamed(name)) return child.get();
    if (IsSearched(child.get()))
      if (ITEM* hit = child->GetList()->Find(name)) return hit;
  }
  return nullptr;
}

ITEM* ITEM_ARRAY::Find(const char* name, uint8_t type) const {
  for (const auto& child : items_) {
    if (!child) continue;
    if (child->GetType() == type && child->IsNamed(name)) return child.get();
    if (IsSearched(child.get()))
      if (ITEM* hit = child->GetList()->Find(name, type)) return hit;
  }
  return nullptr;
}

void ITEM_ARRAY::SetAllHidden(bool hidden) {
  for (auto& child : items_)
    if (child) child->SetHidden(hidden);
}

// Compares each child with the requested state; with no children the answer is true for either
// value.
bool ITEM_ARRAY::AreAllHidden(bool hidden) const {
  for (const auto& child : items_)
    if (child && child->IsHidden() != hidden) return false;
  return true;
}

bool ITEM_ARRAY::SetText(const char* name, const char* text) {
  if (!name || !text) return false;
  bool set = false;
  for (auto& child : items_) {
    if (!child) continue;
    if (IsSearched(child.get())) {
      // The call stands before "|| set" so that an earlier match cannot short-circuit it; every
      // text with this name is updated.
      set = child->GetList()->SetText(name, text) || set;
    } else if (child->GetType() == TYPE_TEXT && child->IsNamed(name)) {
      static_cast<TEXT*>(child.get())->SetText(text);
      set = true;
    }
  }
  return set;
}

// Containers are only descended into: one that bears the name itself keeps its state.
bool ITEM_ARRAY::SetHidden(const char* name, bool hidden) {
  if (!name) return false;
  bool set = false;
  for (auto& child : items_) {
    if (!child) continue;
    if (IsSearched(child.get())) {
      set = child->GetList()->SetHidden(name, hidden) || set;
    } else if (child->IsNamed(name)) {
      child->SetHidden(hidden);
      set = true;
    }
  }
  return set;
}

// ---- REGION, AREA, SECTION, PAGE --------------------------------------------

void REGION::Clear() {
  ITEM::Clear();
  x = y = width = height = 0;
}

bool AREA::IsHidden() const { return hidden_ || items.IsHidden(); }

void AREA::SetHidden(bool hidden) {
  hidden_ = hidden;
  items.SetHidden(hidden);
}

// Children hold positions relative to the area, so its own offset is added here.
int AREA::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext& context) {
  return items.Draw(surface, atX + x, atY + y, context);
}

void SECTION::Clear() {
  AREA::Clear();
  repeatAsPageHeader = false;
}

void PAGE::Clear() {
  AREA::Clear();
  pageLength = 0;
}

// ---- TEXT, LINE, RECTANGLE ---------------------------------------------------

void TEXT::Clear() {
  REGION::Clear();
  alignment = 0;
  font = nullptr;
  text_.reset();
}

// The height of one line, not of the text's box.
int TEXT::GetHeight() const { return IsHidden() || !font ? 0 : font->lineSpacing; }

void TEXT::SetText(const char* text) { Assign(text_, text); }

void LINE::Clear() {
  ITEM::Clear();
  x1 = y1 = x2 = y2 = 0;
  color = 0;
}

int LINE::GetHeight() const { return IsHidden() ? 0 : std::abs(y2 - y1); }

void RECTANGLE::Clear() {
  REGION::Clear();
  lineColor = 0;
  fillColor = NO_FILL;
  lineWidth = 0;
}

// ---- IMAGE -------------------------------------------------------------------

IMAGE::IMAGE(const IMAGE& other) : REGION(other), file_(other.file_) {
  state_ = file_ ? BITMAP_FILE : BITMAP_NONE;
}

// Only the file name carries over, so the copy loads its own bitmap when first asked.
IMAGE& IMAGE::operator=(const IMAGE& other) {
  if (this != &other) {
    REGION::operator=(other);
    bitmap_.reset();
    file_ = other.file_;
    state_ = file_ ? BITMAP_FILE : BITMAP_NONE;
  }
  return *this;
}

void IMAGE::Clear() {
  REGION::Clear();
  bitmap_.reset();
  state_ = BITMAP_NONE;
  file_.reset();
}

// The image keeps ownership of the result. A failed load changes no state, so the next call tries
// again.
KFX_Bitmap* IMAGE::GetBitmap() {
  if (bitmap_) return bitmap_.get();
  if (state_ != BITMAP_FILE || !file_) return nullptr;
  std::unique_ptr<KFX_Bitmap> loaded = KFX_Graphics().LoadBitmap(file_->c_str());
  if (!loaded) return nullptr;
  // The dimensions come from the file's own headers: a 14-byte file header
  // and a 40-byte information header (width and height at 4 and 8).
  std::FILE* f = std::fopen(file_->c_str(), "rb");
  if (!f) return nullptr;
  unsigned char headers[14 + 40];
  bool complete = std::fread(headers, 1, sizeof headers, f) == sizeof headers;
  std::fclose(f);
  if (!complete) return nullptr;
  int32_t width, height;
  // Width lies at byte 18 and height at byte 22; memcpy reads them without needing aligned
  // addresses.
  std::memcpy(&width, headers + 14 + 4, 4);
  std::memcpy(&height, headers + 14 + 8, 4);
  loaded->width = width;
  loaded->height = height;
  bitmap_ = std::move(loaded);
  state_ = BITMAP_PRESENT;
  return bitmap_.get();
}

// The file name is kept, but GetBitmap prefers a bitmap that is present.
void IMAGE::SetBitmap(std::unique_ptr<KFX_Bitmap> bitmap) {
  bitmap_ = std::move(bitmap);
  if (bitmap_) state_ = BITMAP_PRESENT;
}

void IMAGE::SetImageFile(const char* name) {
  Assign(file_, name);
  // Dropping the old bitmap makes GetBitmap read the new file.
  bitmap_.reset();
  state_ = file_ ? BITMAP_FILE : BITMAP_NONE;
}

// ---- FONT --------------------------------------------------------------------

FONT::FONT(const FONT& other)
    : ITEM(other),
      weight(other.weight),
      height(other.height),
      lineSpacing(other.lineSpacing),
      color(other.color),
      faceName_(other.faceName_) {}

FONT& FONT::operator=(const FONT& other) {
  if (this != &other) {
    ITEM::operator=(other);
    weight = other.weight;
    height = other.height;
    lineSpacing = other.lineSpacing;
    color = other.color;
    faceName_ = other.faceName_;
    // The platform font was built from the old values; GetFont makes a new one.
    font_.reset();
  }
  return *this;
}

void FONT::Clear() {
  ITEM::Clear();
  font_.reset();
  weight = height = lineSpacing = 0;
  color = 0;
  faceName_.reset();
}

// Face, height and weight are read only when the font is created, so set them before the first
// call.
KFX_PlatformFont* FONT::GetFont() {
  if (!font_) {
    KFX_FontDescription description;
    description.faceName = faceName_ ? *faceName_ : "";
    description.height = height;
    description.weight = weight;
    font_ = KFX_Graphics().CreateFont(description);
  }
  return font_.get();
}

void FONT::SetFaceName(const char* name) { Assign(faceName_, name); }

}  // namespace TALVO::REPORT
