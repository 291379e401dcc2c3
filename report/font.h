#pragma once
// FONT: a named font definition of the layout, kept in the Initial section.
// Never drawn and never hidden by the job data. Its platform font is created
// on first use and not copied.

#include "platform/graphics.h"
#include "report/item.h"

namespace TALVO::REPORT {

class FONT : public ITEM {
 public:
  FONT() : ITEM(TYPE_FONT) { hidden_ = true; }
  FONT(const FONT& other);
  FONT& operator=(const FONT& other);
  void SetHidden(bool) override {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<FONT>(*this); }
  int GetHeight() const override { return IsHidden() ? 0 : lineSpacing; }

  // The platform font, created on first use.
  KFX_PlatformFont* GetFont();
  uint16_t GetFaceNameSize() const { return faceName_ ? static_cast<uint16_t>(faceName_->size() + 1) : 0; }
  const char* GetFaceName() const { return faceName_ ? faceName_->c_str() : nullptr; }
  void SetFaceName(const char* name);

  int weight = 0;       // 400 normal, 700 bold
  int height = 0;       // handed to the platform's font creation
  int lineSpacing = 0;  // height of one text line
  uint32_t color = 0;   // text colour, 0x00BBGGRR

 private:
  std::unique_ptr<KFX_PlatformFont> font_;
  std::optional<std::string> faceName_;
};

}  // namespace TALVO::REPORT
