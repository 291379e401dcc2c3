/*
 * Holds a report's page layout together with one job's data and keeps the two in step. The
 * constructor builds the fixed entries of the page, and many methods reach them through raw
 * pointers into that page, so these have to be looked up again when the page is replaced. Switches
 * that affect the coverage maps clear built_; the next LayOutSheets then has the maps rebuilt,
 * counts the sheets and keeps the count that DrawSheets prints. The job passes write their
 * findings by product number and key, and a write to a product without a section is dropped.
 */
#include "report/template.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/program_paths.h"
#include "report/report_job.h"

namespace TALVO::REPORT {

namespace {

template <class T>
std::unique_ptr<T> Named(const char* name) {
  auto item = std::make_unique<T>();
  item->SetName(name);
  return item;
}

// Every item of the given type below `list`, depth first.
template <class T>
void Collect(ITEM_ARRAY& list, uint8_t type, std::vector<T*>& out) {
  for (int i = 0; i < list.GetCount(); ++i) {
    ITEM* item = list.GetAt(i);
    if (!item) continue;
    // The cast is unchecked, so T has to be the class that goes with `type`. A match is still
    // searched for inner items.
    if (item->GetType() == type) out.push_back(static_cast<T*>(item));
    if (ITEM_ARRAY* inner = item->GetList()) Collect(*inner, type, out);
  }
}

}  // namespace

TEMPLATE::TEMPLATE() {
  page_.SetName("PAGE");
  page_.items.Add(Named<SECTION>("INITIAL"));
  page_.items.Add(Named<SECTION>("HEADER"));
  page_.items.Add(Named<SECTION>("JOB"));
  page_.items.Add(Named<ITEM_ARRAY>("PRODUCT"));
  page_.items.Add(Named<ITEM_ARRAY>("MIX"));
  FindFixedSections();
  coverageBuilder_ = BuildCoverageMaps;
  trace_ = std::make_unique<DebugFile>();
  trace_->Truncate();
}

TEMPLATE::~TEMPLATE() { Clear(); }

// These pointers stay valid only while page_ keeps the entries they point at, so this has to run
// again after page_ is assigned.
void TEMPLATE::FindFixedSections() {
  initial_ = static_cast<SECTION*>(page_.items.Find("INITIAL", TYPE_SECTION));
  header_ = static_cast<SECTION*>(page_.items.Find("HEADER", TYPE_SECTION));
  jobSection_ = static_cast<SECTION*>(page_.items.Find("JOB", TYPE_SECTION));
  products_ = static_cast<ITEM_ARRAY*>(page_.items.Find("PRODUCT", TYPE_ARRAY));
  mixes_ = static_cast<ITEM_ARRAY*>(page_.items.Find("MIX", TYPE_ARRAY));
}

void TEMPLATE::AdoptFonts(const TEMPLATE& from) {
  // The Initial sections have the same shape, so their fonts pair up in order.
  std::vector<FONT*> theirs, ours;
  Collect(from.initial_->items, TYPE_FONT, theirs);
  Collect(initial_->items, TYPE_FONT, ours);
  // Keyed by the source's font pointers, since a copied text is looked up by the font it still
  // refers to: one set in the source's second font gets the second font here.
  std::map<const FONT*, FONT*> toOurs;
  for (std::size_t i = 0; i < theirs.size() && i < ours.size(); ++i) toOurs[theirs[i]] = ours[i];
  std::vector<TEXT*> texts;
  Collect(page_.items, TYPE_TEXT, texts);
  for (TEXT* text : texts) {
    // A text without a font stays without one, and TEXT::Draw then draws nothing for it.
    if (!text->font) continue;
    auto it = toOurs.find(text->font);
    if (it != toOurs.end()) {
      text->font = it->second;
    } else {
      // A font from elsewhere: the one of the same name here, if any.
      text->font = static_cast<FONT*>(initial_->items.Find(text->font->GetName(), TYPE_FONT));
    }
  }
}

std::unique_ptr<TEMPLATE> TEMPLATE::Clone() const {
  auto copy = std::make_unique<TEMPLATE>();
  copy->page_ = page_;
  // Has to come between the page copy and AdoptFonts, which collects the fonts below initial_ and
  // so needs it to point into the copied page.
  copy->FindFixedSections();
  copy->AdoptFonts(*this);
  copy->job_ = job_;
  copy->facts_ = facts_;
  copy->settings_ = settings_;
  copy->settings_.zeroRateShown = false;
  copy->pageCount_ = pageCount_;
  copy->built_ = built_;
  copy->coverageBuilder_ = coverageBuilder_;
  copy->quality_ = quality_;
  copy->qualityStatus_ = qualityStatus_;
  copy->qualityAnalysed_ = qualityAnalysed_;
  return copy;
}

// The page count is printed on every sheet ("Page: 1 of 3"), so it is found
// before anything is drawn: the layout pass lays the page out without a
// surface, with the count of the previous layout (0 the first time, when its
// page numbers read "of 0"), and stores the number of sheets it used; the
// drawing pass then sets and draws every page number with that count. Drawing
// in the layout pass would leave "of 0" (or a stale count) on the sheets, or
// draw them twice when a second pass corrected it.
int TEMPLATE::LayOutSheets(KFX_DrawingSurface* surface) {
  // With the default builder, a job that has no maps to build leaves built_ clear, so the builder
  // is called again at each count.
  if (!built_) BuildCoverageMapsForCount(surface);

  DrawContext counting;
  counting.pageCount = static_cast<uint16_t>(pageCount_);
  page_.Draw(nullptr, 0, 0, counting);
  // currentPage is the index of the last sheet: 2 means three sheets, and a page with nothing to
  // show still counts as one.
  pageCount_ = counting.currentPage + 1;
  return pageCount_;
}

void TEMPLATE::DrawSheets(KFX_DrawingSurface& surface) {
  // A fresh context starts again at the first sheet, so the sections break as they did in the
  // counting pass, provided no item's height or visibility changed in between.
  DrawContext drawing;
  drawing.pageCount = static_cast<uint16_t>(pageCount_);
  page_.Draw(&surface, 0, 0, drawing);
}

std::string TEMPLATE::GetShapeFileName() const { return KFX_ReplaceExtension(facts_.jobLogPath, ".shp"); }
std::string TEMPLATE::GetXMLFileName() const { return KFX_ReplaceExtension(facts_.jobLogPath, ".xml"); }

// An entry that is not a section also gives nullptr; the setters by product number test for that
// and do nothing.
SECTION* TEMPLATE::GetProductSection(int index) const {
  ITEM* item = products_->GetAt(index);
  return item && item->GetType() == TYPE_SECTION ? static_cast<SECTION*>(item) : nullptr;
}

SECTION* TEMPLATE::GetMixSection(int index) const {
  ITEM* item = mixes_->GetAt(index);
  return item && item->GetType() == TYPE_SECTION ? static_cast<SECTION*>(item) : nullptr;
}

void TEMPLATE::SetProductCount(int count) {
  for (ITEM_ARRAY* list : {products_, mixes_}) {
    // The lists grow separately. For a count of 3, a list with one section gets two copies of it;
    // an empty list gets one new section and then two copies of that.
    while (list->GetCount() < count) {
      ITEM* first = list->GetAt(0);
      list->Add(first ? first->Clone() : std::make_unique<SECTION>());
    }
  }
}

void TEMPLATE::SetMultiColor(bool on) {
  // An unchanged value returns here, which keeps maps that are already built.
  if (!facts_.multiColorAvailable || on == settings_.multiColor) return;
  settings_.multiColor = on;
  built_ = false;
  for (int i = 0; i < job_.ProductCount(); ++i) {
    // Single-coloured products keep their legend as it is.
    if (job_.products[static_cast<std::size_t>(i)].singleColor) continue;
    SECTION* section = GetProductSection(i);
    if (!section) continue;
    section->items.SetHidden("Map.Legend.Label.Low", !on);
    section->items.SetHidden("Map.Legend.Label.High", !on);
    if (ITEM* box = section->items.Find("Map.Legend.Box.Coverage.Low")) box->SetHidden(!on);
    if (ITEM* box = section->items.Find("Map.Legend.Box.Coverage.High")) box->SetHidden(!on);
  }
}

// Clears the built maps even when the value stays the same, unlike SetHolesShown.
void TEMPLATE::SetZeroRateShown(bool shown) {
  settings_.zeroRateShown = shown;
  built_ = false;
}

// Changing the colours through GetCoverageColors() alone reaches neither the job nor the legend
// boxes and leaves built_ set; passing them here does all three steps.
void TEMPLATE::SetCoverageColors(const CoverageColors& colors) {
  settings_.colors = colors;
  job_.misc.colorHigh = colors.high;
  job_.misc.colorOk = colors.ok;
  job_.misc.colorLow = colors.low;
  for (int i = 0; i < job_.ProductCount(); ++i) {
    SetProductFill(i, "Map.Legend.Box.Coverage.Low", colors.low);
    SetProductFill(i, "Map.Legend.Box.Coverage.OK", colors.ok);
    SetProductFill(i, "Map.Legend.Box.Coverage.High", colors.high);
  }
  built_ = false;
}

uint32_t TEMPLATE::RgbToColor(uint32_t rgb) const {
  // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x332211. Bits above the low
  // 24 are dropped.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The five fixed entries themselves stay in the page, so the pointers to them remain valid. The
// job, the settings and the figures are not touched.
void TEMPLATE::Clear() {
  initial_->items.RemoveAll();
  header_->items.RemoveAll();
  jobSection_->items.RemoveAll();
  products_->RemoveAll();
  mixes_->RemoveAll();
  pageCount_ = 0;
}

// ---- coverage maps -----------------------------------------------------------

void TEMPLATE::BuildCoverageMapsForCount(KFX_DrawingSurface* surface) {
  // Never a message box from inside a page count (it may run in a paint):
  // the caller shows what is kept here once the drawing is done.
  if (!coverageBuilder_) return;
  KFX_Status status = coverageBuilder_(*this, surface);
  // A status without a message is dropped, so an earlier message still waiting for
  // TakeCoverageStatus is not overwritten by it.
  if (status.MessageId() != 0) coverageStatus_ = std::move(status);
}

void TEMPLATE::SetHolesShown(bool shown) {
  if (shown == holesShown_) return;
  holesShown_ = shown;
  built_ = false;
}

void TEMPLATE::SetQuality(std::shared_ptr<const quality::JobQuality> figures, KFX_Status status) {
  quality_ = std::move(figures);
  qualityStatus_ = std::move(status);
  // Set even when the figures are null, so that a failed analysis is not repeated at each map
  // build; ClearQuality allows a new one.
  qualityAnalysed_ = true;
}

void TEMPLATE::ClearQuality() {
  quality_.reset();
  qualityStatus_ = KFX_Status::Ok();
  qualityAnalysed_ = false;
}

KFX_Status TEMPLATE::TakeCoverageStatus() { return std::exchange(coverageStatus_, KFX_Status::Ok()); }

// ---- JobReportFields ---------------------------------------------------------

void TEMPLATE::SetText(const char* key, const std::string& text) { page_.items.SetText(key, text.c_str()); }

void TEMPLATE::SetProductSectionHidden(int product, bool hidden) {
  // AREA::SetHidden passes the flag on to the items, so showing a section also shows items hidden
  // by key. Such items have to be hidden after this call.
  if (SECTION* section = GetProductSection(product)) section->SetHidden(hidden);
}

void TEMPLATE::SetProductText(int product, const char* key, const std::string& text) {
  if (SECTION* section = GetProductSection(product)) section->items.SetText(key, text.c_str());
}

void TEMPLATE::SetProductHidden(int product, const char* key, bool hidden) {
  if (SECTION* section = GetProductSection(product)) section->items.SetHidden(key, hidden);
}

void TEMPLATE::SetProductFill(int product, const char* key, uint32_t color) {
  SECTION* section = GetProductSection(product);
  ITEM* item = section ? section->items.Find(key) : nullptr;
  // Items other than rectangles are left alone. A colour equal to NO_FILL makes the box an outline
  // without a filling.
  if (item && item->GetType() == TYPE_RECTANGLE) static_cast<RECTANGLE*>(item)->fillColor = color;
}

void TEMPLATE::SetMixSectionHidden(int product, bool hidden) {
  if (SECTION* section = GetMixSection(product)) section->SetHidden(hidden);
}

void TEMPLATE::SetMixText(int product, const char* key, const std::string& text) {
  if (SECTION* section = GetMixSection(product)) section->items.SetText(key, text.c_str());
}

bool TEMPLATE::GetMapImageSize(int product, int& width, int& height) const {
  SECTION* section = GetProductSection(product);
  ITEM* item = section ? section->items.Find("Coverage.Map.Image", TYPE_IMAGE) : nullptr;
  // On false, width and height keep the caller's values.
  if (!item) return false;
  const auto* image = static_cast<const IMAGE*>(item);
  width = image->width;
  height = image->height;
  return true;
}

void TEMPLATE::SetMapImage(int product, std::unique_ptr<KFX_Image> image) {
  SECTION* section = GetProductSection(product);
  ITEM* item = section ? section->items.Find("Coverage.Map.Image", TYPE_IMAGE) : nullptr;
  // Without an image item for the product, the bitmap is destroyed when this method's parameter
  // goes out of scope.
  if (item) static_cast<IMAGE*>(item)->SetBitmap(std::move(image));
}

}  // namespace TALVO::REPORT
