#include "export/shape_layer.h"

#include "export/export_files.h"
#include "export/number_text.h"
#include "export/shape_file_io.h"
#include "export/shape_writers.h"

namespace TALVO::REPORT {

const char ShapeLayer::kWgs84Wkt[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char ShapeLayer::kCodePage[] = "1252";

namespace {

// `path` with the extension of its file name replaced by `extension`, the
// way shapelib names the files of a layer.
std::string SideFile(const std::string& path, const char* extension) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.rfind('.');
  std::size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
  return path.substr(0, stem) + extension;
}

}  // namespace

bool ShapeLayer::Create(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers,
                        const std::vector<std::string>* shapeCopies) {
  Close();
  {
    ShapeFileScope scope(files, shapeCopies);
    shapes_ = SHPCreateLL(path.c_str(), kind, KFX_ShapeFileHooks());
  }
  if (!shapes_) return false;
  // Writing the copies adds to the shapes' work.
  const int copies = shapeCopies ? static_cast<int>(shapeCopies->size()) : 0;
  Open(path, kind, files, writers, kind == kPoint ? 1 + copies : 2 + copies);
  return true;
}

bool ShapeLayer::CreateTable(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers) {
  Close();
  Open(path, kind, files, writers, -1);
  if (hasTable_) return true;
  Close();
  return false;
}

void ShapeLayer::Open(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers,
                      int shapeWeight) {
  kind_ = kind;
  const bool table = table_.Create(path, files);
  // Without these two the layer opens in the wrong place on the map and with
  // the wrong letters; a failure fails the file set like any other write.
  files.WriteFile(SideFile(path, ".prj"), kWgs84Wkt);
  if (table) files.WriteFile(SideFile(path, ".cpg"), kCodePage);
  open_ = true;
  hasTable_ = table;
  // The reference path of the tests writes everything on the caller's thread.
  // The shapes and the table are separate files: each goes to a lane of its
  // own, the one with the least work given to it so far.
  if (writers && writers->Lanes() > 0 && !LibraryWriting()) lanes_.Start(*writers, shapeWeight, files, path);
}

void ShapeLayer::Close() {
  if (lanes_.Active()) {
    lanes_.Finish();
  } else {
    table_.Close();
    CloseShapes();
  }
  open_ = false;
  hasTable_ = false;
}

void ShapeLayer::CloseShapes() {
  if (shapes_) SHPClose(shapes_);
  shapes_ = nullptr;
}

int ShapeLayer::AddField(const char* name, FieldKind kind, int width, int decimals) {
  if (!hasTable_) return -1;
  // The table changes its layout here, on this thread: what went before is
  // written first.
  if (lanes_.Active()) lanes_.Drain();
  return table_.AddField(name, static_cast<DBFFieldType>(kind), width, decimals);
}

void ShapeLayer::WriteValue(int record, int field, double value, bool integer) {
  if (!hasTable_ || field < 0) return;
  if (lanes_.Active())
    lanes_.WriteValue(record, field, value, integer);
  else
    table_.WriteValue(record, field, value, integer);
}

int ShapeLayer::AddField(const FieldLayout& field) {
  const FieldKind kind = field.type == FieldType::kText ? kText : field.type == FieldType::kInteger ? kInteger : kReal;
  return AddField(field.name, kind, field.width, field.decimals);
}

void ShapeLayer::WriteString(int record, int field, std::string_view text) {
  if (!hasTable_ || field < 0) return;
  if (lanes_.Active())
    lanes_.WriteString(record, field, text);
  else
    table_.WriteString(record, field, text);
}

bool ShapeLayer::CanRepeat() { return !LibraryWriting(); }

void ShapeLayer::RepeatFields(int record, uint32_t mask) {
  if (!hasTable_ || record < 1 || !CanRepeat()) return;
  if (lanes_.Active())
    lanes_.RepeatFields(record, mask);
  else
    table_.RepeatFields(record, mask);
}

bool ShapeLayer::WritePoint(double x, double y) {
  if (lanes_.Active()) {
    if (!open_ || !lanes_.HasShapeLane()) return false;
    return lanes_.PostShape(SHPT_POINT, 1, &x, &y);
  }
  return AppendShape(SHPT_POINT, 1, &x, &y);
}

bool ShapeLayer::WriteShape(int count, const double* x, const double* y) {
  if (count <= 0) return false;
  if (lanes_.Active()) {
    if (!open_ || !lanes_.HasShapeLane()) return false;
    return lanes_.PostShape(kind_, count, x, y);
  }
  return AppendShape(kind_, count, x, y);
}

bool ShapeLayer::WriteRings(int parts, const int* partStarts, int count, const double* x, const double* y) {
  if (parts <= 0 || count <= 0 || lanes_.Active() || !shapes_ || kind_ != kPolygon) return false;
  SHPObject* object = SHPCreateObject(SHPT_POLYGON, -1, parts, partStarts, nullptr, count, x, y, nullptr, nullptr);
  if (!object) return false;
  const int written = SHPWriteObject(shapes_, -1, object);
  SHPDestroyObject(object);
  return written >= 0;
}

bool ShapeLayer::AppendShape(int type, int count, const double* x, const double* y) {
  if (!shapes_) return false;
  if (!LibraryWriting()) {
    // The object SHPCreateSimpleObject would make, on storage kept from
    // shape to shape: one part starting at the first vertex for lines and
    // areas, none for points; z and m zero.
    SHPObject object{};
    object.nSHPType = type;
    object.nShapeId = -1;
    int partStart = 0;
    int partType = SHPP_RING;
    if (type == SHPT_ARC || type == SHPT_POLYGON) {
      object.nParts = 1;
      object.panPartStart = &partStart;
      object.panPartType = &partType;
    }
    if (zeros_.size() < static_cast<std::size_t>(count)) zeros_.resize(static_cast<std::size_t>(count), 0.0);
    object.nVertices = count;
    // shapelib only reads the vertices of the object it writes.
    object.padfX = const_cast<double*>(x);
    object.padfY = const_cast<double*>(y);
    object.padfZ = zeros_.data();
    object.padfM = zeros_.data();
    SHPComputeExtents(&object);
    return SHPWriteObject(shapes_, -1, &object) >= 0;
  }
  // Without Z values shapelib gives every vertex z = 0.
  SHPObject* object = SHPCreateSimpleObject(type, count, x, y, nullptr);
  if (!object) return false;
  int written = SHPWriteObject(shapes_, -1, object);
  SHPDestroyObject(object);
  return written >= 0;
}

}  // namespace TALVO::REPORT
