#include "platform/qt/qt_font.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {

// Glyph sizes beyond this many pixels are held there: more than a sheet at
// the resolutions the program draws at, and a damaged layout cannot make Qt
// render glyphs of any size.
constexpr int kMaxPixels = 8000;

int ClampPixels(double pixels) { return static_cast<int>(std::clamp(std::lround(pixels), 1L, long(kMaxPixels))); }

double CellHeight(QFont font, int pixels) {
  font.setPixelSize(pixels);
  const QFontMetricsF metrics(font);
  return metrics.ascent() + metrics.descent();
}

}  // namespace

QFont KFX_QtFont::Realize(const KFX_FontDescription& description, double dpi) {
  QFont font(description.faceName.empty() ? QStringLiteral("Arial") : QString::fromLatin1(description.faceName.c_str()));
  font.setStyleHint(QFont::SansSerif);
  font.setKerning(false);
  const int weight = description.weight <= 0 ? 400 : std::min(description.weight, 1000);
  font.setWeight(static_cast<QFont::Weight>(weight));
  if (!(dpi > 0)) dpi = 96;

  const double height = description.height == 0 ? double(kDefaultHeight) : std::abs(double(description.height));
  const double pixels = height * dpi / 1000.0;
  if (description.height <= 0) {
    font.setPixelSize(ClampPixels(pixels));
    return font;
  }
  // A cell height: find the em size whose ascent plus descent comes closest,
  // starting from the proportion measured at a large size.
  const int reference = 1000;
  const double ratio = CellHeight(font, reference) / reference;
  int best = ClampPixels(ratio > 0 ? pixels / ratio : pixels);
  double bestError = std::abs(CellHeight(font, best) - pixels);
  for (int step : {-1, 1}) {
    for (int candidate = best + step; candidate >= 1 && candidate <= kMaxPixels; candidate += step) {
      const double error = std::abs(CellHeight(font, candidate) - pixels);
      if (error >= bestError) break;
      best = candidate;
      bestError = error;
    }
  }
  font.setPixelSize(best);
  return font;
}

const QFont& KFX_QtFont::At(double dpi) const {
  for (const auto& [at, font] : realized_)
    if (at == dpi) return font;
  // A font is drawn on a screen, a printer and a PDF at most: a few entries.
  if (realized_.size() >= 8) realized_.erase(realized_.begin());
  realized_.emplace_back(dpi, Realize(Description(), dpi));
  return realized_.back().second;
}
