#pragma once
// CoverageRaster: which ground a set of polygons covers, as one bit per
// square cell of a fixed size on the local plane (metres). A cell counts as
// covered when its centre lies inside a polygon (even-odd rule, edges
// half-open), so two polygons that share an edge never both take a cell of
// it, and the covered cells times the cell area is the area of the union.
//
// The cells live in square tiles of 256 x 256 cells (8 KiB), made only
// where a polygon reaches, and a tile whose every cell is covered gives its
// memory back (one shared full tile stands for all of them): memory follows
// the edges of the coverage, not the covered ground or the job's bounding
// box.
//
//   CoverageRaster raster(0.1);
//   raster.FillPolygon(x, y, 4);  ...
//   double net = raster.CoveredArea();
//   CoverageRaster::Holes holes = raster.FindHoles(1.0);  // changes the raster

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quality {

class CoverageRaster {
 public:
  static constexpr int kTileShift = 8;
  static constexpr int kTileCells = 1 << kTileShift;  // cells along a tile side
  static constexpr int kWordsPerRow = kTileCells / 64;
  // A polygon reaching further than this from the plane's origin, or wider
  // or taller than kMaxPolygonSpan, is not drawn (a damaged position).
  static constexpr double kMaxCoordinate = 1e7;
  static constexpr double kMaxPolygonSpan = 5000;

  explicit CoverageRaster(double cellSize);
  ~CoverageRaster();
  CoverageRaster(const CoverageRaster&) = delete;
  CoverageRaster& operator=(const CoverageRaster&) = delete;

  double CellSize() const { return cell_; }
  double CellArea() const { return cell_ * cell_; }

  // Sets the cells whose centres the polygon (`count` vertices, at most 8,
  // the ring not closed) covers. False, with nothing drawn, for a polygon
  // that is not finite or lies beyond the limits above.
  // With `stripes` above 1 only the rows of the tile rows whose number is
  // `stripe` modulo `stripes` are drawn: rasters drawing the same polygons
  // side by side, one stripe each, share no tile.
  bool FillPolygon(const double* x, const double* y, int count, int stripe = 0, int stripes = 1);
  // Whether FillPolygon draws the polygon.
  static bool Drawable(const double* x, const double* y, int count);
  // The tile rows [first, last] that FillPolygon draws into for a polygon
  // with these y (`count` of them, all finite and within kMaxCoordinate);
  // false when it reaches no row's centre line.
  bool TileRows(const double* y, int count, int64_t& first, int64_t& last) const;

  // Sets every cell `other` covers (of the same cell size).
  void Add(const CoverageRaster& other);
  // The same, taking over `other`'s tiles where this raster has none
  // (`other` is left empty).
  void Absorb(CoverageRaster& other);

  uint64_t CoveredCells() const;
  double CoveredArea() const { return static_cast<double>(CoveredCells()) * CellArea(); }
  // Cells covered by any of `rasters` (all of one cell size).
  static uint64_t UnionCells(const std::vector<const CoverageRaster*>& rasters);

  std::size_t TileCount() const { return tiles_.size(); }
  // Tiles with uncovered cells, and the memory they take.
  std::size_t OpenTileCount() const { return openTiles_; }
  std::size_t Bytes() const { return openTiles_ * sizeof(Tile); }
  // The most memory the tiles have taken at one time.
  std::size_t PeakBytes() const { return peakTiles_ * sizeof(Tile); }

  // The uncovered regions that the covered cells close in: connected (a cell
  // touches its eight neighbours) uncovered cells none of which borders
  // ground without a tile, which is outside the coverage. Regions smaller
  // than `minimumArea` square metres are slivers, not holes.
  // One row's run of a region's cells: columns [first, last] of `row`.
  struct Run {
    int64_t row, first, last;
  };
  struct Region {
    double area = 0;     // square metres
    double x = 0, y = 0; // its centre, metres on the plane
    // A hole's cells, row run by row run (empty for a sliver, and for a hole
    // of more than kMaxOutlineRuns runs).
    std::vector<Run> runs;
  };
  static constexpr std::size_t kMaxOutlineRuns = 1u << 20;
  struct Holes {
    int count = 0;
    double totalArea = 0;
    double largestArea = 0;
    // Every enclosed region found, holes and slivers, largest first.
    std::vector<Region> regions;
  };
  // Afterwards every cell of every tile reads covered: call it last.
  Holes FindHoles(double minimumArea);

  // The outline of the cells `runs` hold: closed rings of cell corners
  // (column, row; the corner below and left of a cell has its numbers),
  // each ring's first corner repeated at its end. The region is on the
  // right going round a ring: its outer rings run clockwise (x east, y
  // north), the rings around ground inside it that it does not hold run
  // counter-clockwise. Corners only where the outline turns; two rings may
  // touch at a corner, where cells touch diagonally.
  struct Corner {
    int64_t column, row;
    bool operator==(const Corner&) const = default;
  };
  static std::vector<std::vector<Corner>> TraceOutline(const std::vector<Run>& runs);

  // The cell (column, row) covered; false also for a cell without a tile.
  bool IsCovered(int64_t column, int64_t row) const;

 private:
  struct Tile {
    uint64_t bits[kTileCells * kWordsPerRow];
    uint32_t covered;  // cells set by SetSpan
  };
  static constexpr uint32_t kTileCellCount = kTileCells * kTileCells;
  // Stands for every tile whose cells are all covered; never written.
  static Tile* FullTile();
  static uint64_t Key(int64_t tileColumn, int64_t tileRow) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(tileColumn)) << 32) |
           static_cast<uint32_t>(tileRow);
  }
  Tile* FindTile(int64_t tileColumn, int64_t tileRow) const;
  Tile* MakeTile(int64_t tileColumn, int64_t tileRow);
  // FillPolygon's rows [firstRow, endRow) of the edges given.
  struct Edge {
    double x0, y0, x1, y1, slope;
  };
  void FillRows(const Edge* edges, int edgeCount, int64_t firstRow, int64_t endRow);
  // Sets columns [first, end) of `row`.
  void SetSpan(int64_t row, int64_t first, int64_t end);
  // Fills the uncovered region holding the cell (column, row): its cell
  // count, and whether it reaches ground without a tile.
  // `columns` and `rows` receive the sums of the cells' column and row.
  // `runs`, when given, receives the region's runs until it is known to be
  // outside or passes kMaxOutlineRuns.
  uint64_t FillRegion(int64_t column, int64_t row, bool& outside, double& columns, double& rows,
                      std::vector<Run>* runs = nullptr);

  double cell_;
  double inverse_;
  // FillPolygon's crossings, eight slots a row, and their counts.
  std::vector<double> crossings_;
  std::vector<uint8_t> crossingCounts_;
  // Owns every tile but the full one.
  std::unordered_map<uint64_t, Tile*> tiles_;
  std::size_t openTiles_ = 0;
  std::size_t peakTiles_ = 0;
  // The tile found last.
  mutable uint64_t lastKey_ = ~0ull;
  mutable Tile* lastTile_ = nullptr;
};

}  // namespace quality
