#pragma once
// JobReportFields: what the job side needs of a report to show a job. The
// report's items are found by key ("Customer.Name", "Product.TargetMin", ...)
// either anywhere in the report or inside one product's section or one
// product's mix section; a key that the layout lacks is ignored. The report
// object implements it; the binder and the coverage map build write through
// it, so the job side never sees the item tree.

#include <cstdint>
#include <memory>
#include <string>

class KFX_Image;

class JobReportFields {
 public:
  virtual ~JobReportFields() = default;

  // Every item named `key` in the report.
  virtual void SetText(const char* key, const std::string& text) = 0;

  // Grows the product and mix section lists to `count` sections each (never
  // shortens); the number of product sections.
  virtual void SetProductSectionCount(int count) = 0;
  virtual int ProductSectionCount() const = 0;

  // Inside product section `product`; nothing when there is no such section.
  virtual bool HasProductSection(int product) const = 0;
  virtual void SetProductSectionHidden(int product, bool hidden) = 0;
  virtual void SetProductText(int product, const char* key, const std::string& text) = 0;
  virtual void SetProductHidden(int product, const char* key, bool hidden) = 0;
  // The fill colour (0x00BBGGRR) of the rectangle `key`.
  virtual void SetProductFill(int product, const char* key, uint32_t color) = 0;

  // Inside the mix section of product `product`.
  virtual bool HasMixSection(int product) const = 0;
  virtual void SetMixSectionHidden(int product, bool hidden) = 0;
  virtual void SetMixText(int product, const char* key, const std::string& text) = 0;

  // The product's coverage map picture ("Coverage.Map.Image"): its size in
  // thousandths of an inch (false without one), and its bitmap.
  virtual bool GetMapImageSize(int product, int& width, int& height) const = 0;
  virtual void SetMapImage(int product, std::unique_ptr<KFX_Image> image) = 0;
};
