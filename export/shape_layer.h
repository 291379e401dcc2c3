#pragma once
// ShapeLayer: one shapefile, written through shapelib: the shapes (.shp and
// .shx), the attribute table (.dbf) and two side files that GIS programs
// read: a .prj declaring WGS 84 geographic coordinates (longitude as X,
// latitude as Y, degrees) and a .cpg naming the table's code page, 1252,
// which the table's language driver byte also states.
//
// Shapes are appended. Attribute writes name their record number; the
// caller writes a record's attributes before its shape and counts the
// records, so attribute record n and shape n belong together. Numbers are
// formatted as shapelib formats them in the C locale, whatever locale the
// process runs in; a value too wide for its column is cut to the column.
//
// Create succeeds when the shape files were created; when only the table
// could not be created the attribute operations do nothing. Every file of a
// layer belongs to an export's file set (temporary names until the set is
// committed, every write counted).

#include <shapefil.h>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

class ExportFiles;

namespace TALVO::REPORT {

class ShapeLayer {
 public:
  enum ShapeKind { kPoint = SHPT_POINT, kArc = SHPT_ARC, kPolygon = SHPT_POLYGON };
  enum FieldKind { kText = FTString, kInteger = FTInteger, kReal = FTDouble };

  // The ESRI text of WGS 84 geographic coordinates, as written to the .prj.
  static const char kWgs84Wkt[];
  // The code page written to the .cpg.
  static const char kCodePage[];

  ShapeLayer() = default;
  ~ShapeLayer() { Close(); }
  ShapeLayer(const ShapeLayer&) = delete;
  ShapeLayer& operator=(const ShapeLayer&) = delete;

  // `path` names the .shp file; the other files take its name with their
  // own extension. Closes a layer already open first.
  bool Create(const std::string& path, ShapeKind kind, ExportFiles& files);
  void Close();
  bool IsOpen() const { return shapes_ != nullptr; }
  bool HasTable() const { return table_ != nullptr; }
  ShapeKind Kind() const { return kind_; }

  // The new field's index, or -1 without a table or when shapelib refuses.
  int AddField(const char* name, FieldKind kind, int width, int decimals);
  void WriteInt(int record, int field, int value);
  void WriteDouble(int record, int field, double value);
  void WriteString(int record, int field, std::string_view text);

  // Appends a point; false when it could not be written.
  bool WritePoint(double x, double y);
  // Appends a shape of the layer's kind with `count` vertices (z = 0);
  // nothing (false) when count <= 0.
  bool WriteShape(int count, const double* x, const double* y);

 private:
  bool Append(int type, int count, const double* x, const double* y);
  // Formats a number into a numeric column and writes it straight into the
  // record; false for a column shapelib has to format itself.
  bool WriteNumber(int record, int field, double value);

  // The new record being assembled for `record`, blank when it starts; null
  // when `record` is not the next record of the table.
  char* Pending(int record);
  // Hands the record being assembled to shapelib.
  void FlushPending();

  // A column's place in the record, its width and decimals as the table
  // holds them.
  struct Column {
    bool numeric = false;
    int offset = 0;
    int width = 0;
    int decimals = 0;
    // The last number written to the column and its text: a job repeats its
    // rates and weather from record to record.
    bool hasLast = false;
    uint64_t lastBits = 0;
    std::string lastText;
  };
  std::vector<Column> columns_;
  int recordLength_ = 1;  // the deletion flag, then the columns
  // The shape being written: its vertices, and the zero Z and M values
  // shapelib writes for a shape without them, kept from shape to shape.
  std::vector<double> x_, y_, zeros_;
  // A new record's bytes are assembled here and given to shapelib whole.
  std::string pending_;
  int pendingRecord_ = -1;

  SHPHandle shapes_ = nullptr;
  DBFHandle table_ = nullptr;
  ShapeKind kind_ = kPoint;
};

}  // namespace TALVO::REPORT
