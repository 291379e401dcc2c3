/*
 * Draws one coverage bitmap per product of a loaded job and writes the texts that go with them
 * into the report fields. BuildJobCoverageMaps creates the images, hands them to the report's map
 * pictures, sets up a CoverageMapBitmap with the job's products, booms and colours, and lets a
 * CoveragePass read the job log again to draw on it. The map has to be begun before the pass and
 * finished after it, and the scales and legend are taken from the finished map. A failure while
 * drawing returns early through NotDrawn.
 */
#include "jobdata/coverage_maps.h"

#include <string>
#include <vector>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/range_values.h"
#include "core/string_ids.h"
#include "coverage/coverage_map_bitmap.h"
#include "jobdata/coverage_pass.h"
#include "jobdata/report_binder.h"
#include "platform/graphics.h"

namespace {

KFX_Status NotDrawn() { return KFX_Status(KFX_Status::Code::kIoError, 0); }

}  // namespace

bool JobHasCoverageMaps(const JobModel& job) { return job.loaded && job.ProductCount() >= 1; }

KFX_Status BuildJobCoverageMaps(JobReportFields& fields, const JobModel& job, const JobFacts& facts,
                                const JobSettings& settings, const char* path, KFX_DrawingSurface* surface,
                                DebugFile* trace, const MapMarkSource& marks) {
  if (!JobHasCoverageMaps(job)) return KFX_Status(KFX_Status::Code::kInvalidInput, 0);
  const int n = job.ProductCount();
  const GpsExtents& extents = facts.extents;
  if (!extents.IsValid()) {
    // Kept word for word, spacing and all: the program's log is searched
    // for this line.
    theProgramServices.DebugPrint("FDAT COVERAGE MAP:  No GPS data collected provide to a Coverage Map.");
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_COVERAGE_MAP);
  }

  const int sections = fields.ProductSectionCount();
  auto setAll = [&](const char* key, const std::string& text) {
    for (int i = 0; i < sections; ++i) fields.SetProductText(i, key, text);
  };
  // The south-west corner of the job area marks the map.
  char latitude[64], longitude[64];
  KFX_Latitude(extents.minLatitude).ToString(latitude, sizeof latitude);
  KFX_Longitude(extents.minLongitude).ToString(longitude, sizeof longitude);
  setAll("Coverage.Map.Mark", KFX_Format("%s, %s", latitude, longitude));

  // One image per product, held by the product's map picture from now on.
  KFX_GraphicsFactory& graphics = KFX_Graphics();
  // Raw pointers for the map to draw through; ownership moves to the fields below. The list keeps
  // one entry per product, so a product without a map picture leaves a null at its index and the
  // others keep their places.
  std::vector<KFX_Image*> images(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    int width, height;
    if (!fields.GetMapImageSize(i, width, height)) continue;
    std::unique_ptr<KFX_Image> image = graphics.CreateImage();
    images[static_cast<std::size_t>(i)] = image.get();
    fields.SetMapImage(i, std::move(image));
  }
  // Declared before the map, so they are destroyed after it and the pointers it is given stay
  // valid for its whole life.
  std::unique_ptr<KFX_Image> scoutColor = graphics.CreateImage();
  std::unique_ptr<KFX_Image> scoutMask = graphics.CreateImage();

  coverage::CoverageMapBitmap map;
  map.SetProducts(n, job.products.data());
  map.SetSections(job.boomCount, job.booms);
  map.SetColors({job.misc.colorHigh, job.misc.colorOk, job.misc.colorLow, job.misc.highFactor, job.misc.lowFactor});
  map.PrepareSurfaces(surface);
  // The maps are drawn for the size of the first product's map picture; a
  // layout without one gets no maps.
  int width, height;
  // The order matters: width and height are read only once GetMapImageSize has returned true.
  const bool prepared = fields.GetMapImageSize(0, width, height) && map.CreateProductImages(images, width, height) &&
                        map.CreateScoutingImages(scoutColor.get(), scoutMask.get(), width, height);
  // Called only when the setting differs from what the job log offers. With several colours
  // available and the setting off, for example, the map gets SetClassifyAll(true).
  if (facts.multiColorAvailable != settings.multiColor) map.SetClassifyAll(!settings.multiColor);
  if (!prepared) return NotDrawn();

  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
  CoveragePass pass(job, facts, settings.manualConsoleDisplay, trace);
  if (!map.Begin()) return NotDrawn();
  if (!pass.Run(path, map)) return NotDrawn();
  JobReportBinder(fields, job, facts, settings).BindCoverageResults(pass);
  if (!map.Finish()) return NotDrawn();
  if (marks) {
    const std::vector<std::vector<MapMark>> places = marks();
    // Entries beyond the product count are ignored.
    for (std::size_t i = 0; i < places.size() && i < static_cast<std::size_t>(n); ++i)
      for (const MapMark& mark : places[i])
        map.MarkPlace(static_cast<int>(i), mark.latitude, mark.longitude, mark.radius, kMapMarkColor);
  }

  setAll("Map.Scale.Metric", KFX_Format("1 : %.3f", map.MetricScale()));
  setAll("Map.Scale.English", KFX_Format("1 : %.3f", map.EnglishScale()));
  const auto& legend = map.Legend();
  // The label numbers start at 1 and the legend's indexes at 0. With a legend of 3 entries,
  // numbers 1 to 3 are filled and shown and 4 to 16 are hidden; entries past 16 are not shown.
  for (int j = 1; j <= 16; ++j) {
    const std::string label = KFX_Format("Scouting.Legend.Label.%d", j);
    const std::string box = KFX_Format("Scouting.Legend.Box.%d", j);
    const bool shown = j <= static_cast<int>(legend.size());
    for (int i = 0; i < sections; ++i) {
      if (!fields.HasProductSection(i)) continue;
      if (shown) fields.SetProductText(i, label.c_str(), legend[static_cast<std::size_t>(j - 1)].name);
      fields.SetProductHidden(i, label.c_str(), !shown);
      if (shown) fields.SetProductFill(i, box.c_str(), legend[static_cast<std::size_t>(j - 1)].color);
      fields.SetProductHidden(i, box.c_str(), !shown);
    }
  }
  return KFX_Status::Ok();
}
