#pragma once
// A font of the report realized for Qt. The description's height is in
// thousandths of an inch: a negative height is the character (em) height, a
// positive one the height of the character cell (ascent plus descent), 0 a
// default of about 10 points. Weight 700 and above is bold. Qt fonts work in
// pixels, so the QFont depends on the resolution of the device it is drawn
// on; At() makes it for a resolution and keeps the few it has made. An empty
// face name means Arial. Kerning is off, so that a line measures the sum of
// its characters' advances.

#include <QFont>
#include <utility>
#include <vector>

#include "platform/graphics.h"

class KFX_QtFont : public KFX_PlatformFont {
 public:
  explicit KFX_QtFont(KFX_FontDescription description) : KFX_PlatformFont(std::move(description)) {}

  // The font at `dpi` device pixels per inch (vertically).
  const QFont& At(double dpi) const;

  // The same, for any description, without keeping it.
  static QFont Realize(const KFX_FontDescription& description, double dpi);

  // Character height used for a description of height 0, in thousandths of
  // an inch.
  static constexpr int kDefaultHeight = 139;

 private:
  mutable std::vector<std::pair<double, QFont>> realized_;
};
