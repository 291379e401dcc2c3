#pragma once
// The report's item tree. Every item has a type code, a hidden flag and a
// name; the rest of the program reaches items only by exact name (case
// counts). ITEM_ARRAY is an ordered list that owns its items; pages,
// sections and areas hold one. Names and texts are always copied.
//
// The by-name operations of a list search it depth first: pages, sections,
// areas and plain lists are searched recursively; leaves are matched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KFX_DrawingSurface;

namespace TALVO::REPORT {

// Type codes: also the record codes of the layout file.
enum ItemType : uint8_t {
  TYPE_PAGE = 0,
  TYPE_SECTION = 1,
  TYPE_AREA = 2,
  TYPE_REGION = 3,
  TYPE_FONT = 4,
  TYPE_TEXT = 5,
  TYPE_LINE = 6,
  TYPE_RECTANGLE = 7,
  TYPE_IMAGE = 8,
  TYPE_ARRAY = 9,
};

struct DrawContext;
class ITEM_ARRAY;

class ITEM {
 public:
  explicit ITEM(uint8_t type) : type_(type) {}
  virtual ~ITEM() = default;

  virtual uint8_t GetType() const { return type_; }
  virtual bool IsHidden() const { return hidden_; }
  virtual void SetHidden(bool hidden) { hidden_ = hidden; }
  // Length of the name plus its terminator; 0 without a name.
  virtual uint16_t GetNameSize() const;
  // The name, or nullptr when the item has none.
  virtual const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
  virtual void SetName(const char* name);
  // True when the item has a name equal to `name` (nullptr matches nothing).
  virtual bool IsNamed(const char* name) const;
  virtual int GetLeafCount() const { return 1; }
  virtual const ITEM* GetLeaf(int index) const { return index == 0 ? this : nullptr; }
  virtual ITEM* GetLeaf(int index) { return index == 0 ? this : nullptr; }
  // Resets the item to its empty state (the name stays).
  virtual void Clear() { hidden_ = false; }
  // A deep copy (see each class for what is not copied).
  virtual std::unique_ptr<ITEM> Clone() const = 0;
  // Height the item takes in layout; 0 when hidden.
  virtual int GetHeight() const { return 0; }
  // Draws the item with its container's origin at report point (x, y);
  // returns the lowest y it reached relative to that origin.
  virtual int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) { return 0; }

  // The list searched by the by-name operations: a page's, section's or
  // area's own list, a plain list itself; nullptr for leaves.
  virtual ITEM_ARRAY* GetList() { return nullptr; }
  const ITEM_ARRAY* GetList() const { return const_cast<ITEM*>(this)->GetList(); }

 protected:
  ITEM(const ITEM&) = default;
  ITEM& operator=(const ITEM&) = default;

  uint8_t type_;
  bool hidden_ = false;
  std::optional<std::string> name_;
};

class ITEM_ARRAY : public ITEM {
 public:
  ITEM_ARRAY() : ITEM(TYPE_ARRAY) {}
  ITEM_ARRAY(const ITEM_ARRAY& other);
  ITEM_ARRAY& operator=(const ITEM_ARRAY& other);
  ~ITEM_ARRAY() override = default;

  // Own flag, or every non-empty child hidden (an empty list is hidden).
  bool IsHidden() const override;
  // Sets the own flag and every child's.
  void SetHidden(bool hidden) override;
  int GetLeafCount() const override;
  const ITEM* GetLeaf(int index) const override;
  ITEM* GetLeaf(int index) override;
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override;
  // Height of the highest visible child.
  int GetHeight() const override;
  // Draws every visible child; returns the highest result.
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;
  ITEM_ARRAY* GetList() override { return this; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  ITEM* GetAt(int index) const;
  // Appends the item, takes ownership, returns its index.
  int Add(std::unique_ptr<ITEM> item);
  // Index of the first direct child named `name`; -1 when none.
  int IndexOf(const char* name) const;
  // The first item named `name`, depth first in list order (containers
  // included); nullptr when none.
  ITEM* Find(const char* name) const;
  // The first item named `name` with the given type code.
  ITEM* Find(const char* name, uint8_t type) const;
  // SetHidden(hidden) on every direct child.
  void SetAllHidden(bool hidden);
  // True when IsHidden() equals `hidden` for every non-empty direct child.
  bool AreAllHidden(bool hidden) const;
  // Sets the text of every TEXT named `name`; true when at least one was set.
  bool SetText(const char* name, const char* text);
  // Hides or shows every leaf named `name` (containers are searched, never
  // matched); true when at least one was set.
  bool SetHidden(const char* name, bool hidden);
  void RemoveAll() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<ITEM>> items_;
};

}  // namespace TALVO::REPORT
