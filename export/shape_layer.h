#pragma once
// ShapeLayer: one shapefile, written through shapelib: the shapes (.shp and
// .shx), the attribute table (.dbf, TableRecords) and two side files that
// GIS programs read: a .prj declaring WGS 84 geographic coordinates
// (longitude as X, latitude as Y, degrees) and a .cpg naming the table's
// code page, 1252, which the table's language driver byte also states.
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
//
// Created with writer threads (ShapeWriters), a layer hands its writes to
// them (LayerLanes) and the caller goes on at once. A failed write, and
// memory that ran out, show in the file set; Close waits until everything is
// written. Nothing is thrown.

#include <shapefil.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/layer_lanes.h"
#include "export/layer_sink.h"
#include "export/table_records.h"

class ExportFiles;

namespace TALVO::REPORT {

class ShapeWriters;

class ShapeLayer final : public LayerSink, private LaneShapes {
 public:
  enum ShapeKind { kPoint = SHPT_POINT, kArc = SHPT_ARC, kPolygon = SHPT_POLYGON };
  enum FieldKind { kText = FTString, kInteger = FTInteger, kReal = FTDouble };

  // The ESRI text of WGS 84 geographic coordinates, as written to the .prj.
  static const char kWgs84Wkt[];
  // The code page written to the .cpg.
  static const char kCodePage[];

  ShapeLayer() = default;
  ~ShapeLayer() override { Close(); }
  ShapeLayer(const ShapeLayer&) = delete;
  ShapeLayer& operator=(const ShapeLayer&) = delete;

  // `path` names the .shp file; the other files take its name with their
  // own extension. Closes a layer already open first. With `writers` that
  // have lanes, the writes go to them.
  // `shapeCopies`: the .shp paths of layers whose shapes are these, shape
  // for shape; their .shp and .shx are written with this layer's bytes.
  bool Create(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers = nullptr,
              const std::vector<std::string>* shapeCopies = nullptr);
  // A layer whose shapes another layer writes as its copy (see Create): the
  // table and side files only. False when the table cannot be created.
  bool CreateTable(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers = nullptr);
  // Closes the files, once everything has been written.
  void Close();
  // Lets the writer thread close the files after the writes given so far,
  // without waiting; Close (or the destructor) then waits for the thread.
  // Nothing may be written after it.
  void RequestClose() override { lanes_.RequestClose(); }
  bool IsOpen() const { return open_; }
  bool HasTable() const { return hasTable_; }
  ShapeKind Kind() const { return kind_; }

  // The new field's index, or -1 without a table or when shapelib refuses.
  int AddField(const char* name, FieldKind kind, int width, int decimals);
  // The field's shapefile name, type, width and decimals.
  int AddField(const FieldLayout& field) override;
  void WriteInt(int record, int field, int value) override {
    if (lanes_.Gathers(record, field))
      lanes_.Gather(field, value, true);
    else
      WriteValue(record, field, value, true);
  }
  void WriteDouble(int record, int field, double value) override {
    if (lanes_.Gathers(record, field))
      lanes_.Gather(field, value, false);
    else
      WriteValue(record, field, value, false);
  }
  void WriteString(int record, int field, std::string_view text) override;
  // Gives `record` the values the record before it got from WriteInt and
  // WriteDouble, in those fields of `mask` (bit f: field f, below 32) that it
  // wrote and `record` has not written yet, without handing them over again
  // ("the same rates and weather as the section before"). Only numeric
  // fields; only where CanRepeat.
  void RepeatFields(int record, uint32_t mask) override;
  static bool CanRepeat();
  bool RepeatsFields() const override { return CanRepeat(); }

  // Appends a point; false when it could not be written (written on a
  // writer thread: when the layer is closed).
  bool WritePoint(double x, double y) override;
  // Appends a shape of the layer's kind with `count` vertices (z = 0);
  // nothing (false) when count <= 0.
  bool WriteShape(int count, const double* x, const double* y) override;
  // Appends a polygon of `parts` rings, ring k starting at vertex
  // partStarts[k]; only a layer created without writers (false otherwise).
  bool WriteRings(int parts, const int* partStarts, int count, const double* x, const double* y);

 private:
  // Creates the table and side files and takes the lanes, after the shapes
  // (`shapeWeight`: their share of the work, for the choice of lane).
  void Open(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers, int shapeWeight);
  // A value that does not belong to the record being gathered.
  void WriteValue(int record, int field, double value, bool integer);
  // Writes a shape into the .shp and .shx (on the writer thread when the
  // layer has one).
  bool AppendShape(int type, int count, const double* x, const double* y) override;
  void CloseShapes() override;

  TableRecords table_;
  LayerLanes lanes_{table_, *this};
  SHPHandle shapes_ = nullptr;
  ShapeKind kind_ = kPoint;
  // The zero Z and M values shapelib writes for a shape without them, kept
  // from shape to shape.
  std::vector<double> zeros_;

  // The caller's view.
  bool open_ = false;
  bool hasTable_ = false;
};

}  // namespace TALVO::REPORT
