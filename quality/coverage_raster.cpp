/*
 * Draws polygons as bits in sparse tiles, then counts the covered cells, merges rasters, finds
 * enclosed gaps and turns their cells into outlines. FillPolygon checks the shape and builds its
 * edges, FillRows pairs the edges' crossings into column spans, and SetSpan writes those spans a
 * 64-bit word at a time. Lookups go through FindTile and MakeTile, which share a one-entry cache
 * of the last tile. Open tiles belong to the raster that maps them, while the full tile is shared
 * by all rasters and must be neither written nor deleted. FindHoles fills the gaps it measures, so
 * drawing and merging come before it.
 */
#include "quality/coverage_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <unordered_set>

namespace quality {

namespace {

// With the arithmetic shift by kTileShift this splits negative numbers correctly too: column -1 is
// tile -1, local column 255.
constexpr int64_t kTileMask = CoverageRaster::kTileCells - 1;

// Bits [first, end) of a word, 0 <= first < end <= 64.
uint64_t BitRange(int first, int end) {
  // Shifting a 64-bit value by 64 is undefined, so a range that ends at the top of the word gets
  // its mask directly. BitRange(4, 8) is 0xFF without 0x0F, which leaves 0xF0.
  const uint64_t high = end == 64 ? ~0ull : (1ull << end) - 1;
  return high & ~((1ull << first) - 1);
}

}  // namespace

CoverageRaster::CoverageRaster(double cellSize) : cell_(cellSize), inverse_(1.0 / cellSize) {}

CoverageRaster::~CoverageRaster() {
  // The full tile is static storage that many keys and rasters may point to, so only the other
  // tiles are deleted.
  for (auto& entry : tiles_)
    if (entry.second != FullTile()) delete entry.second;
}

CoverageRaster::Tile* CoverageRaster::FullTile() {
  // The local static is set up once, on the first call, even when several threads make it. Its
  // address then serves as the mark of a full tile, compared by pointer throughout.
  static Tile* full = [] {
    static Tile tile;
    std::fill(std::begin(tile.bits), std::end(tile.bits), ~0ull);
    tile.covered = kTileCellCount;
    return &tile;
  }();
  return full;
}

namespace {

// The smallest whole number not below `value` (|value| well inside 2^62).
inline int64_t CeilToInt(double value) {
  // The cast cuts towards zero, which is already the ceiling for negative values: -2.3 gives -2
  // and stays, while 2.3 gives 2 and is raised to 3.
  const int64_t i = static_cast<int64_t>(value);
  return i + (static_cast<double>(i) < value ? 1 : 0);
}

}  // namespace

// Neighbouring cells mostly fall in the same tile, so the last answer is kept, a miss included.
// The cache is written even through a const raster, so two threads must not query one raster at
// once without a lock.
CoverageRaster::Tile* CoverageRaster::FindTile(int64_t tileColumn, int64_t tileRow) const {
  const uint64_t key = Key(tileColumn, tileRow);
  if (key == lastKey_) return lastTile_;
  const auto found = tiles_.find(key);
  lastKey_ = key;
  lastTile_ = found == tiles_.end() ? nullptr : found->second;
  return lastTile_;
}

CoverageRaster::Tile* CoverageRaster::MakeTile(int64_t tileColumn, int64_t tileRow) {
  if (Tile* tile = FindTile(tileColumn, tileRow)) return tile;
  // The parentheses zero the bits and the count, so a new tile starts out uncovered.
  Tile* tile = new Tile();
  tiles_.emplace(Key(tileColumn, tileRow), tile);
  peakTiles_ = std::max(peakTiles_, ++openTiles_);
  // FindTile has just cached a miss for this key. Unless the cache is corrected, the next lookup
  // would report no tile and a second one would be allocated for the same key.
  lastKey_ = Key(tileColumn, tileRow);
  lastTile_ = tile;
  return tile;
}

bool CoverageRaster::IsCovered(int64_t column, int64_t row) const {
  const Tile* tile = FindTile(column >> kTileShift, row >> kTileShift);
  if (!tile) return false;
  const int64_t c = column & kTileMask, r = row & kTileMask;
  // Each row takes four words. Column 300, row 2 is tile column 1 with local column 44, so its bit
  // is number 44 of word 2 * 4 + 0 = 8.
  return (tile->bits[r * kWordsPerRow + (c >> 6)] >> (c & 63)) & 1u;
}

// Cuts the span at tile borders and then at word borders: [250, 600) becomes [250, 256), [256,
// 512) and [512, 600). An empty or reversed span sets nothing and makes no tile.
void CoverageRaster::SetSpan(int64_t row, int64_t first, int64_t end) {
  const int64_t tileRow = row >> kTileShift;
  const int64_t r = row & kTileMask;
  while (first < end) {
    const int64_t tileColumn = first >> kTileShift;
    const int64_t tileEnd = std::min(end, (tileColumn + 1) << kTileShift);
    Tile* tile = MakeTile(tileColumn, tileRow);
    // A full tile has nothing left to set, and writing to it would touch every raster that shares
    // it.
    if (tile != FullTile()) {
      uint64_t* words = tile->bits + r * kWordsPerRow;
      int64_t c = first & kTileMask;
      const int64_t stop = c + (tileEnd - first);
      uint32_t added = 0;
      while (c < stop) {
        const int64_t word = c >> 6;
        const int64_t wordEnd = std::min(stop, (word + 1) << 6);
        const uint64_t before = words[word];
        words[word] |= BitRange(static_cast<int>(c & 63), static_cast<int>(wordEnd - (word << 6)));
        // Only bits that changed are counted, so ground drawn twice adds nothing the second time
        // and the count reaches 65536 exactly when the last cell is set.
        added += static_cast<uint32_t>(std::popcount(words[word] ^ before));
        c = wordEnd;
      }
      tile->covered += added;
      if (tile->covered == kTileCellCount) {
        // Covered all over: the shared full tile takes its place.
        delete tile;
        --openTiles_;
        tiles_[Key(tileColumn, tileRow)] = FullTile();
        // The cache still points at the tile just deleted, so it has to move to the full tile
        // before the next lookup.
        lastKey_ = Key(tileColumn, tileRow);
        lastTile_ = FullTile();
      }
    }
    first = tileEnd;
  }
}

bool CoverageRaster::Drawable(const double* x, const double* y, int count) {
  // The count is tested before x[0] is read. Its upper limit matches the eight edges in
  // FillPolygon and the eight crossing slots a row in FillRows, so all three must change together.
  if (count < 3 || count > 8) return false;
  double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
    minX = std::min(minX, x[i]);
    maxX = std::max(maxX, x[i]);
    minY = std::min(minY, y[i]);
    maxY = std::max(maxY, y[i]);
  }
  // A coordinate exactly at the limit passes. With 0.1 m cells the limit is 1e8 cells, or about
  // 390625 tiles, well within the 32 bits Key keeps of a tile number.
  if (std::max({-minX, maxX, -minY, maxY}) > kMaxCoordinate) return false;
  return maxX - minX <= kMaxPolygonSpan && maxY - minY <= kMaxPolygonSpan;
}

namespace {

// The rows whose centre line (row + 0.5) * cell lies in [min y, max y).
inline void RowsOf(const double* y, int count, double inverse, int64_t& firstRow, int64_t& endRow) {
  double minY = y[0], maxY = y[0];
  for (int i = 1; i < count; ++i) {
    minY = std::min(minY, y[i]);
    maxY = std::max(maxY, y[i]);
  }
  // Solving (row + 0.5) * cell >= y for the row gives y / cell - 0.5, rounded up. With 0.1 m
  // cells, y from 0.12 to 0.38 gives 0.7 and 3.3, so rows 1 to 3, whose centres are 0.15, 0.25 and
  // 0.35.
  firstRow = CeilToInt(minY * inverse - 0.5);
  endRow = CeilToInt(maxY * inverse - 0.5);
}

}  // namespace

bool CoverageRaster::TileRows(const double* y, int count, int64_t& first, int64_t& last) const {
  int64_t firstRow = 0, endRow = 0;
  RowsOf(y, count, inverse_, firstRow, endRow);
  if (firstRow >= endRow) return false;
  first = firstRow >> kTileShift;
  // endRow is exclusive: rows [0, 256) end in tile row 0, and without the subtraction tile row 1
  // would be reported as well.
  last = (endRow - 1) >> kTileShift;
  return true;
}

bool CoverageRaster::FillPolygon(const double* x, const double* y, int count, int stripe, int stripes) {
  if (!Drawable(x, y, count)) return false;
  int64_t firstRow = 0, endRow = 0;
  RowsOf(y, count, inverse_, firstRow, endRow);
  // A polygon that falls between two centre lines is valid but covers no cell, so this counts as
  // success.
  if (firstRow >= endRow) return true;
  int64_t first = firstRow, end = endRow;
  if (stripes > 1) {
    // Is any of the polygon's tile rows this stripe's?
    const int64_t lastTileRow = (endRow - 1) >> kTileShift;
    // The remainder of a negative number is negative in C++, so it is lifted into [0, stripes)
    // first: tile row -1 of 4 stripes gives -1, then 3, and belongs to stripe 3.
    int64_t tileRow = firstRow >> kTileShift;
    while (tileRow <= lastTileRow && ((tileRow % stripes) + stripes) % stripes != stripe) ++tileRow;
    if (tileRow > lastTileRow) return true;
  }
  // Each edge with its lower end first, so that an edge two polygons share
  // gives both the same crossings, bit for bit.
  Edge edges[8];
  int edgeCount = 0;
  for (int i = 0; i < count; ++i) {
    const int j = i + 1 == count ? 0 : i + 1;
    // A level edge crosses no row under the half-open rule, and its slope would divide by zero.
    if (y[i] == y[j]) continue;
    Edge e = y[i] < y[j] ? Edge{x[i], y[i], x[j], y[j], 0} : Edge{x[j], y[j], x[i], y[i], 0};
    e.slope = (e.x1 - e.x0) / (e.y1 - e.y0);
    edges[edgeCount++] = e;
  }
  if (stripes <= 1) {
    FillRows(edges, edgeCount, first, end);
    return true;
  }
  // Each of the stripe's tile rows is filled on its own, clipped to the polygon's rows, so the
  // rows between them are left to the other stripes.
  for (int64_t tileRow = firstRow >> kTileShift; (tileRow << kTileShift) < endRow; ++tileRow) {
    if (((tileRow % stripes) + stripes) % stripes != stripe) continue;
    first = std::max(firstRow, tileRow << kTileShift);
    end = std::min(endRow, (tileRow + 1) << kTileShift);
    FillRows(edges, edgeCount, first, end);
  }
  return true;
}

// Collects where the edges cross each row's centre line, sorts those x values and fills between
// them in pairs. The rows are numbered from firstRow in the two scratch vectors, which are reused
// from call to call.
void CoverageRaster::FillRows(const Edge* edges, int edgeCount, int64_t firstRow, int64_t endRow) {
  // Each edge crosses the rows in [its lower end's row, its upper end's
  // row), so two edges that meet at a vertex never both cross a row there.
  auto rowOf = [this](double value) { return CeilToInt(value * inverse_ - 0.5); };
  const int64_t rows = endRow - firstRow;
  constexpr int kSlots = 8;
  // Old values may remain in the slots after resizing. That does no harm because the counts start
  // at zero and only slots written in this call are read.
  crossings_.resize(static_cast<std::size_t>(rows) * kSlots);
  crossingCounts_.assign(static_cast<std::size_t>(rows), 0);
  double* crossings = crossings_.data();
  uint8_t* counts = crossingCounts_.data();
  for (int k = 0; k < edgeCount; ++k) {
    const Edge& e = edges[k];
    // The rounding is the same as in RowsOf, so an edge's rows agree with the polygon's. Clipping
    // to [firstRow, endRow) keeps r inside the scratch vectors when only one stripe is drawn.
    const int64_t end = std::min(rowOf(e.y1), endRow) - firstRow;
    for (int64_t r = std::max(rowOf(e.y0), firstRow) - firstRow; r < end; ++r) {
      // The crossing is worked out from the row number each time instead of being stepped from row
      // to row, so it does not depend on where the clipped range starts.
      const double yc = (static_cast<double>(r + firstRow) + 0.5) * cell_;
      crossings[r * kSlots + counts[r]++] = e.x0 + (yc - e.y0) * e.slope;
    }
  }
  for (int64_t r = 0; r < rows; ++r) {
    double* x = crossings + r * kSlots;
    const int n = counts[r];
    // A handful of crossings: insertion sort.
    for (int k = 1; k < n; ++k)
      for (int m = k; m > 0 && x[m] < x[m - 1]; --m) std::swap(x[m], x[m - 1]);
    // Under the even-odd rule the ground between crossings 0 and 1 is inside, between 1 and 2
    // outside, between 2 and 3 inside again.
    for (int k = 0; k + 1 < n; k += 2) {
      // Columns whose centre lies in [from, to).
      const int64_t first = CeilToInt(x[k] * inverse_ - 0.5);
      // The end rounds just as the start does. For a shared edge at x = 1.0 with 0.1 m cells both
      // give 10, so the left polygon stops after column 9 and the right one begins at column 10.
      const int64_t end = CeilToInt(x[k + 1] * inverse_ - 0.5);
      if (first < end) SetSpan(r + firstRow, first, end);
    }
  }
}

// Merges tile by tile and settles who owns each one: a tile is taken over, or its bits are merged
// and it is deleted. Both rasters must have the same cell size, since keys are compared as they
// stand.
void CoverageRaster::Absorb(CoverageRaster& other) {
  for (auto& [key, tile] : other.tiles_) {
    const auto found = tiles_.find(key);
    if (found == tiles_.end()) {
      // Only the pointer moves, so no bits are copied and this raster now has to delete the tile.
      tiles_.emplace(key, tile);
      if (tile != FullTile()) ++openTiles_;
      continue;
    }
    Tile* mine = found->second;
    // If either side is full, so is the union. Open tiles on both sides are then freed, and the
    // full tile goes into this map.
    if (mine == FullTile() || tile == FullTile()) {
      if (mine != FullTile()) {
        delete mine;
        --openTiles_;
        found->second = FullTile();
      }
      if (tile != FullTile()) delete tile;
      continue;
    }
    // The count is taken afresh from the merged bits, because adding the two counts would count
    // shared cells twice.
    uint32_t covered = 0;
    for (int w = 0; w < kTileCells * kWordsPerRow; ++w) {
      mine->bits[w] |= tile->bits[w];
      covered += static_cast<uint32_t>(std::popcount(mine->bits[w]));
    }
    mine->covered = covered;
    delete tile;
  }
  peakTiles_ = std::max(peakTiles_, openTiles_) + other.peakTiles_;
  // By now each pointer in that map is owned here, deleted or the full tile, so the map must be
  // emptied before the other raster's destructor runs.
  other.tiles_.clear();
  other.openTiles_ = 0;
  other.peakTiles_ = 0;
  other.lastKey_ = ~0ull;
  lastKey_ = ~0ull;
}

// Copies bits and leaves the other raster as it was, so tiles missing here are allocated instead
// of taken over.
void CoverageRaster::Add(const CoverageRaster& other) {
  for (const auto& [key, from] : other.tiles_) {
    // The cast through int32_t brings back the sign that Key dropped: an upper half of 0xFFFFFFFF
    // is tile column -1, not 4294967295.
    const int64_t tileColumn = static_cast<int32_t>(key >> 32);
    const int64_t tileRow = static_cast<int32_t>(key & 0xFFFFFFFFu);
    Tile* tile = MakeTile(tileColumn, tileRow);
    if (tile == FullTile()) continue;
    if (from == FullTile()) {
      delete tile;
      --openTiles_;
      tiles_[key] = FullTile();
      lastKey_ = ~0ull;
      continue;
    }
    uint32_t covered = 0;
    for (int w = 0; w < kTileCells * kWordsPerRow; ++w) {
      tile->bits[w] |= from->bits[w];
      covered += static_cast<uint32_t>(std::popcount(tile->bits[w]));
    }
    tile->covered = covered;
  }
}

// Adds up the stored counts without reading the bits. FillRegion sets bits but leaves these counts
// alone, so filled holes do not enter the sum.
uint64_t CoverageRaster::CoveredCells() const {
  uint64_t cells = 0;
  for (const auto& entry : tiles_) cells += entry.second->covered;
  return cells;
}

uint64_t CoverageRaster::UnionCells(const std::vector<const CoverageRaster*>& rasters) {
  uint64_t cells = 0;
  std::unordered_set<uint64_t> done;
  for (std::size_t i = 0; i < rasters.size(); ++i) {
    for (const auto& [key, tile] : rasters[i]->tiles_) {
      // Each key is dealt with at the first raster that has it. Earlier rasters therefore lack the
      // tile, and only later ones need to be searched.
      if (!done.insert(key).second) continue;
      if (tile == FullTile()) {
        cells += kTileCellCount;
        continue;
      }
      // The merge happens in a local copy, so the rasters stay unchanged. Two tiles of 100 and 80
      // cells that share 30 count as 150.
      uint64_t words[kTileCells * kWordsPerRow];
      std::copy(std::begin(tile->bits), std::end(tile->bits), words);
      for (std::size_t j = i + 1; j < rasters.size(); ++j) {
        const auto other = rasters[j]->tiles_.find(key);
        if (other == rasters[j]->tiles_.end()) continue;
        if (other->second == FullTile()) {
          std::fill(std::begin(words), std::end(words), ~0ull);
          break;
        }
        for (int w = 0; w < kTileCells * kWordsPerRow; ++w) words[w] |= other->second->bits[w];
      }
      for (uint64_t word : words) cells += static_cast<uint64_t>(std::popcount(word));
    }
  }
  return cells;
}

// A flood fill with its own stack instead of recursion: take a seed, widen it to a whole run, mark
// the run covered, then push seeds for the rows above and below. The marks are what stop a cell
// from being visited twice. After the region proves to be outside the fill still goes on, so that
// FindHoles does not meet its remaining cells again.
uint64_t CoverageRaster::FillRegion(int64_t column, int64_t row, bool& outside, double& columns, double& rows,
                                    std::vector<Run>* runs) {
  struct Seed {
    int64_t column, row;
  };
  std::vector<Seed> stack = {{column, row}};
  uint64_t cells = 0;
  // The cell's tile and word, or none (ground without a tile).
  auto word = [this](int64_t c, int64_t r, uint64_t& bit) -> uint64_t* {
    Tile* tile = FindTile(c >> kTileShift, r >> kTileShift);
    if (!tile) return nullptr;
    const int64_t lc = c & kTileMask;
    bit = 1ull << (lc & 63);
    return tile->bits + (r & kTileMask) * kWordsPerRow + (lc >> 6);
  };
  while (!stack.empty()) {
    const Seed seed = stack.back();
    stack.pop_back();
    uint64_t bit;
    uint64_t* w = word(seed.column, seed.row, bit);
    if (!w) {
      outside = true;
      continue;
    }
    // Several runs can push seeds into the same neighbouring run, and the first one taken fills
    // it.
    if (*w & bit) continue;
    // The run of uncovered cells along the row, a word at a time (a tile
    // row is whole words, so a column's bit is its number modulo 64).
    int64_t left = seed.column, right = seed.column;
    for (;;) {
      const int64_t c = left - 1;
      uint64_t* next = word(c, seed.row, bit);
      if (!next) {
        outside = true;
        break;
      }
      const int b = static_cast<int>(c & 63);
      // The shift brings cell c to the top bit, so the leading ones are the free cells from c
      // leftwards. With c at bit 5 and bit 2 covered, n is 3 and the run ends. Only n = b + 1
      // means the word is free down to bit 0 and the search goes on in the next one.
      const int n = std::countl_one(~*next << (63 - b));
      left -= n;
      if (n < b + 1) break;
    }
    for (;;) {
      const int64_t c = right + 1;
      uint64_t* next = word(c, seed.row, bit);
      if (!next) {
        outside = true;
        break;
      }
      const int b = static_cast<int>(c & 63);
      // The mirror image: cell c moves to bit 0 and the trailing ones are counted. The zeros
      // shifted in at the top hold n to 64 - b at most.
      const int n = std::countr_one(~*next >> b);
      right += n;
      if (n < 64 - b) break;
    }
    for (int64_t c = left; c <= right;) {
      const int64_t wordEnd = std::min(right, c | 63);
      *word(c, seed.row, bit) |= BitRange(static_cast<int>(c & 63), static_cast<int>(wordEnd & 63) + 1);
      c = wordEnd + 1;
    }
    const int64_t run = right - left + 1;
    if (runs && !outside && runs->size() < kMaxOutlineRuns) runs->push_back({seed.row, left, right});
    cells += static_cast<uint64_t>(run);
    // The sum of a run's columns is its length times the mean of its ends: columns 3 to 6 give 9 *
    // 4 / 2 = 18.
    columns += static_cast<double>(left + right) * static_cast<double>(run) / 2;
    rows += static_cast<double>(seed.row) * static_cast<double>(run);
    // The rows above and below, diagonals included: one seed per run.
    for (const int64_t r : {seed.row - 1, seed.row + 1}) {
      bool inRun = false;
      const int64_t last = right + 1;
      for (int64_t c = left - 1; c <= last;) {
        const int64_t wordEnd = std::min(last, c | 63);
        // Clearing the low bits rounds down for negative columns too: c = -1 gives base -64 and
        // bit 63.
        const int64_t base = c & ~int64_t{63};
        const int b = static_cast<int>(c & 63), e = static_cast<int>(wordEnd & 63);
        uint64_t* next = word(c, r, bit);
        c = wordEnd + 1;
        if (!next) {
          outside = true;
          inRun = false;
          continue;
        }
        const uint64_t free = ~*next & BitRange(b, e + 1);
        // Walks the free runs inside this word. If bits 2, 3 and 6 are free, seeds go to base + 2
        // and base + 6, and bit 3 is passed over with its run.
        for (int pos = b; pos <= e;) {
          const uint64_t rest = free >> pos;
          if (rest == 0) {
            inRun = false;
            break;
          }
          const int gap = std::countr_zero(rest);
          if (gap > 0) {
            inRun = false;
            pos += gap;
          }
          // A run carried over from the word before already has its seed.
          if (!inRun) stack.push_back({base + pos, r});
          pos += std::countr_one(free >> pos);
          // A run reaching the word's last cell of the range goes on in
          // the next word.
          inRun = pos > e;
        }
      }
    }
  }
  return cells;
}

// Looks for uncovered bits tile by tile and lets FillRegion close each region while measuring it.
// Slivers are listed among the regions but stay out of the count, the total and the largest area.
CoverageRaster::Holes CoverageRaster::FindHoles(double minimumArea) {
  Holes holes;
  std::vector<Run> runs;
  // Visit the tiles in a fixed order, so that the same raster always gives
  // the same regions.
  std::vector<uint64_t> keys;
  keys.reserve(tiles_.size());
  for (const auto& entry : tiles_) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  for (uint64_t key : keys) {
    Tile* tile = tiles_[key];
    if (tile == FullTile()) continue;
    const int64_t tileColumn = static_cast<int32_t>(key >> 32);
    const int64_t tileRow = static_cast<int32_t>(key & 0xFFFFFFFFu);
    for (int w = 0; w < kTileCells * kWordsPerRow; ++w) {
      // FillRegion sets at least the bit it was started on, so each pass leaves fewer uncovered
      // bits and the loop ends.
      while (tile->bits[w] != ~0ull) {
        const int b = std::countr_one(tile->bits[w]);
        // Word 6 lies in local row 1 as its third word, so its columns start at 128 within the
        // tile.
        const int64_t column = (tileColumn << kTileShift) + (w % kWordsPerRow) * 64 + b;
        const int64_t row = (tileRow << kTileShift) + w / kWordsPerRow;
        bool outside = false;
        double columns = 0, rows = 0;
        runs.clear();
        const uint64_t cells = FillRegion(column, row, outside, columns, rows, &runs);
        // The region is open to ground without a tile. It is not reported, but its cells are now
        // marked and will not be found again.
        if (outside) continue;
        const double area = static_cast<double>(cells) * CellArea();
        const double n = static_cast<double>(cells);
        // Half a cell is added because a cell's number names its lower left corner. The centre is
        // the mean of the cells and may lie outside a curved region.
        holes.regions.push_back({area, (columns / n + 0.5) * cell_, (rows / n + 0.5) * cell_, {}});
        if (area < minimumArea) continue;
        // FillRegion stops recording at the limit, so a list of that length may be incomplete and
        // is not kept.
        if (runs.size() < kMaxOutlineRuns) holes.regions.back().runs = runs;
        ++holes.count;
        holes.totalArea += area;
        holes.largestArea = std::max(holes.largestArea, area);
      }
    }
  }
  std::sort(holes.regions.begin(), holes.regions.end(),
            [](const Region& a, const Region& b) { return a.area > b.area; });
  return holes;
}

// Lays directed edges along the border of the cells, sorts them by starting corner and follows
// them into closed rings. Runs in the same row must neither overlap nor touch, which holds for the
// runs of a region FindHoles reports.
std::vector<std::vector<CoverageRaster::Corner>> CoverageRaster::TraceOutline(const std::vector<Run>& runs) {
  // Each row's runs in column order.
  std::map<int64_t, std::vector<std::pair<int64_t, int64_t>>> rows;
  for (const Run& run : runs) rows[run.row].push_back({run.first, run.last + 1});  // [first, end)
  for (auto& [row, spans] : rows) std::sort(spans.begin(), spans.end());
  // spansOf returns a reference, so the empty list for missing rows has to outlive each call.
  const std::vector<std::pair<int64_t, int64_t>> none;
  auto spansOf = [&](int64_t row) -> const std::vector<std::pair<int64_t, int64_t>>& {
    auto it = rows.find(row);
    return it == rows.end() ? none : it->second;
  };
  // The directed edges, region on the right: from a corner to the next.
  struct Edge {
    Corner from, to;
    bool used;
  };
  std::vector<Edge> edges;
  // Parts of [first, end) that `other` does not hold.
  auto uncovered = [](int64_t first, int64_t end, const std::vector<std::pair<int64_t, int64_t>>& other,
                      auto&& emit) {
    int64_t c = first;
    // Skips the spans that end at or before `first`. For [2, 10) against [0, 3) and [5, 7) the
    // parts emitted are [3, 5) and [7, 10).
    auto it = std::lower_bound(other.begin(), other.end(), std::make_pair(first, first),
                               [](const auto& a, const auto& b) { return a.second <= b.first; });
    for (; it != other.end() && it->first < end && c < end; ++it) {
      if (it->first > c) emit(c, it->first);
      c = std::max(c, it->second);
    }
    if (c < end) emit(c, end);
  };
  // A lone cell (0, 0) gives (0,0) to (0,1), (0,1) to (1,1), (1,1) to (1,0) and (1,0) to (0,0),
  // which is one clockwise ring.
  for (const auto& entry : rows) {
    const int64_t row = entry.first;
    for (const auto& [first, end] : entry.second) {
      // Left side up, right side down.
      edges.push_back({{first, row}, {first, row + 1}, false});
      edges.push_back({{end, row + 1}, {end, row}, false});
      // The top where the row above holds no cell: eastwards.
      uncovered(first, end, spansOf(row + 1),
                [&](int64_t a, int64_t b) { edges.push_back({{a, row + 1}, {b, row + 1}, false}); });
      // The bottom where the row below holds none: westwards.
      uncovered(first, end, spansOf(row - 1),
                [&](int64_t a, int64_t b) { edges.push_back({{b, row}, {a, row}, false}); });
    }
  }
  // Edges by the corner they leave, two at a corner where cells touch
  // diagonally.
  auto less = [](const Corner& a, const Corner& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
  std::vector<std::size_t> order(edges.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(edges[a].from, edges[b].from); });
  auto leaving = [&](const Corner& at) {
    auto it = std::lower_bound(order.begin(), order.end(), at,
                               [&](std::size_t e, const Corner& c) { return less(edges[e].from, c); });
    return it;
  };
  auto direction = [](const Edge& e) {
    return std::make_pair((e.to.column > e.from.column) - (e.to.column < e.from.column),
                          (e.to.row > e.from.row) - (e.to.row < e.from.row));
  };
  std::vector<std::vector<Corner>> rings;
  // Each edge belongs to one ring, so an edge still unused here starts a new one.
  for (std::size_t start : order) {
    if (edges[start].used) continue;
    std::vector<Corner> ring = {edges[start].from};
    std::size_t e = start;
    for (;;) {
      Edge& edge = edges[e];
      edge.used = true;
      const auto [dx, dy] = direction(edge);
      // Where the outline turns, the corner is kept.
      if (ring.size() >= 2) {
        const Corner& a = ring[ring.size() - 2];
        const Corner& b = ring.back();
        const int64_t px = (b.column > a.column) - (b.column < a.column), py = (b.row > a.row) - (b.row < a.row);
        // The last corner lies on a straight line between its neighbours, so the new end replaces
        // it.
        if (px == dx && py == dy) ring.pop_back();
      }
      ring.push_back(edge.to);
      if (edge.to == ring.front() && edges[start].used && e != start) break;
      // The next edge: at a corner with two, the one turning right keeps
      // diagonal neighbours apart.
      std::size_t next = edges.size();
      for (auto it = leaving(edge.to); it != order.end() && edges[*it].from == edge.to; ++it) {
        if (edges[*it].used && *it != start) continue;
        const auto [nx, ny] = direction(edges[*it]);
        // A negative cross product is a right turn. Where cells (0, 0) and (1, 1) meet, the ring
        // arrives eastwards at corner (1, 1): going down gives -1 and is taken, going up gives 1
        // and would run the two cells together.
        const bool right = dx * ny - dy * nx < 0;
        if (next == edges.size() || right) next = *it;
      }
      if (next == edges.size() || next == start) break;
      e = next;
    }
    // The first corner may lie on a straight stretch.
    if (ring.size() >= 4 && ring.back() == ring.front()) {
      const Corner& a = ring[ring.size() - 2];
      const Corner& b = ring[0];
      const Corner& c = ring[1];
      // The cross product of the two steps is zero when the three corners lie on one line. The
      // ring then starts at the next corner, and its closing copy is changed to match.
      const bool straight = (b.column - a.column) * (c.row - b.row) == (b.row - a.row) * (c.column - b.column);
      if (straight) {
        ring.erase(ring.begin());
        ring.back() = ring.front();
      }
    }
    if (ring.back() != ring.front()) ring.push_back(ring.front());
    rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace quality
