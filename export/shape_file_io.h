#pragma once
// File access for shapelib with a write-back buffer, writing into an
// export's file set. The shapefile writers append records one small write at
// a time and seek to where they already are before each; through plain stdio
// every such seek empties the buffer and costs system calls. These hooks keep
// appended bytes in one buffer until a read, a seek elsewhere or the close
// needs them on disk.
//
// Shapelib's hooks carry no context of their own, so a layer is created
// inside a ShapeFileScope naming the file set its files belong to: the
// files shapelib creates then go to that set's temporary files, and every
// write of them is counted by the set.
//
// A scope may also name copies: layers whose shapes are the same, shape for
// shape, as those of the layer created in it. The shape files (.shp, .shx)
// created in the scope are then written into each copy's shape files too,
// byte for byte, as they are written; reads come from the layer's own.
//
// Nothing is thrown out of the hooks (shapelib is C, and they run on writer
// threads too): a buffer or a record the hooks cannot have memory for fails
// the file set (ENOMEM) like a write that did not happen.

#include <shapefil.h>

#include <string>
#include <vector>

class ExportFiles;

// The hooks to hand to SHPCreateLL / DBFCreateLL. Shapelib's messages go to
// the program's debug output.
SAHooks* KFX_ShapeFileHooks();

class ShapeFileScope {
 public:
  // `copies`: the .shp paths of the copies (none without); kept, not copied,
  // for the life of the scope.
  explicit ShapeFileScope(ExportFiles& files, const std::vector<std::string>* copies = nullptr);
  ~ShapeFileScope();
  ShapeFileScope(const ShapeFileScope&) = delete;
  ShapeFileScope& operator=(const ShapeFileScope&) = delete;

 private:
  ExportFiles* previous_;
  const std::vector<std::string>* previousCopies_;
};
