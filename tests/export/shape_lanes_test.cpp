// Layers whose shapes are written on writer threads: the files are the ones
// the caller's thread writes, byte for byte, whatever the number of threads,
// and a write that fails on a writer thread fails the export without leaving
// a thread or a file behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "tests/export/failing_files.h"
#include "tests/export/failing_memory.h"
#include "export/shape_layer.h"
#include "export/shape_writers.h"
#include "tests/support/test_support.h"

namespace {

using TALVO::REPORT::ShapeLayer;
using TALVO::REPORT::ShapeWriters;
using fdattest::FailingFiles;
using fdattest::RunningOutOfMemory;
using fdattest::ReadFile;
using fdattest::TempDir;

// The last layer's shapes are the areas': its shape files are written as
// copies of theirs, and only its table is its own.
const char* const kNames[] = {"points", "areas", "lines", "areas-copy"};
const char* const kExtensions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg"};

// Three layers written the way the coverage pass writes them: a record's
// attributes, then its shape, the layers taking turns; one area far larger
// than a block of shapes. With `repeat`, a value the record before had is
// carried over (RepeatFields) rather than written again. Returns every file
// by name.
std::map<std::string, std::string> WriteLayers(const TempDir& dir, const std::string& stem, ExportFiles& files,
                                               ShapeWriters* writers, bool* committed, bool repeat = true) {
  {
    const ShapeLayer::ShapeKind kinds[] = {ShapeLayer::kPoint, ShapeLayer::kPolygon, ShapeLayer::kArc,
                                           ShapeLayer::kPolygon};
    const std::vector<std::string> copies = {dir.file(stem + kNames[3] + ".shp")};
    std::vector<std::unique_ptr<ShapeLayer>> layers;
    for (int i = 0; i < 4; ++i) {
      layers.push_back(std::make_unique<ShapeLayer>());
      const std::string path = dir.file(stem + kNames[i] + ".shp");
      const bool created = i == 3   ? layers.back()->CreateTable(path, kinds[i], files, writers)
                           : i == 1 ? layers.back()->Create(path, kinds[i], files, writers, &copies)
                                    : layers.back()->Create(path, kinds[i], files, writers);
      // A failing write may already stop the creation.
      if (!created) EXPECT_TRUE(files.Failed());
      layers.back()->AddField("RATE", ShapeLayer::kReal, 6, 2);
      layers.back()->AddField("BOOM_ID", ShapeLayer::kInteger, 2, 0);
      layers.back()->AddField("NAME", ShapeLayer::kText, 8, 0);
    }
    // More fields than a record's values travel together in: fields 3 to 33.
    for (int f = 3; f <= 33; ++f) layers[0]->AddField(("F" + std::to_string(f)).c_str(), ShapeLayer::kReal, 8, 2);
    std::vector<double> x, y;
    for (int record = 0; record < 3000; ++record) {
      const int vertices = record == 1500 ? 40000 : 3 + record % 7;
      x.resize(static_cast<std::size_t>(vertices));
      y.resize(static_cast<std::size_t>(vertices));
      for (int v = 0; v < vertices; ++v) {
        x[static_cast<std::size_t>(v)] = -93.6 + record * 1e-5 + std::cos(v * 0.01) * 1e-4;
        y[static_cast<std::size_t>(v)] = 42.0 + record * 1e-5 + std::sin(v * 0.01) * 1e-4;
      }
      for (int i = 0; i < 4; ++i) {
        ShapeLayer& layer = *layers[static_cast<std::size_t>(i)];
        // Field 0 changes every fourth record.
        if (repeat && record % 4 != 0)
          layer.RepeatFields(record, 1u);
        else
          layer.WriteDouble(record, 0, (record / 4) * (i == 3 ? 0.5 : 0.25));
        if (record % 3) layer.WriteInt(record, 1, record % 6 + 1);
        if (record % 500 == 0) layer.WriteString(record, 2, "mark");
        if (i == 0) {
          // A value written twice, the field's kind changing, values far
          // apart and repeated, a field beyond the first 32.
          layer.WriteDouble(record, 5, -1);
          layer.WriteDouble(record, 5, record % 4 == 0 ? -1 : 2.5);
          if (record % 5 == 0)
            layer.WriteInt(record, 20, record % 7);
          else
            layer.WriteDouble(record, 20, record % 7);
          if (record % 2 == 0) layer.WriteDouble(record, 33, record * 0.01);
          if (record % 9 == 0) layer.WriteInt(record, 31, -record);
        }
        if (i == 0)
          layer.WritePoint(x[0], y[0]);
        else if (i < 3)
          layer.WriteShape(vertices, x.data(), y.data());
      }
    }
    // Closed side by side, as the export closes them.
    for (auto& layer : layers) layer->RequestClose();
  }
  *committed = files.Commit();
  std::map<std::string, std::string> written;
  for (const char* name : kNames)
    for (const char* extension : kExtensions) {
      const std::string file = stem + name + extension;
      written[file.substr(stem.size())] = ReadFile(dir.file(file));
    }
  return written;
}

// The files the caller's thread writes with every value written out are
// the ones written with values carried over, on the caller's thread (no
// writer threads) or on 1 to 3 writer threads.
class ShapeLanes : public testing::TestWithParam<int> {};

TEST_P(ShapeLanes, WriteWhatTheCallersThreadWrites) {
  TempDir dir;
  bool committed = false;
  ExportFiles alone;
  const auto expected = WriteLayers(dir, "alone-", alone, nullptr, &committed, false);
  ASSERT_TRUE(committed) << alone.Error();
  ASSERT_GT(expected.at("areas.shp").size(), 40000u * 16);
  EXPECT_TRUE(expected.at("areas-copy.shp") == expected.at("areas.shp"));
  EXPECT_TRUE(expected.at("areas-copy.shx") == expected.at("areas.shx"));
  EXPECT_NE(expected.at("areas-copy.dbf"), expected.at("areas.dbf"));

  ShapeWriters writers(GetParam());
  ExportFiles files;
  const auto written = WriteLayers(dir, "lanes-", files, GetParam() > 0 ? &writers : nullptr, &committed);
  ASSERT_TRUE(committed) << files.Error();
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(written.at(name).size(), bytes.size());
    EXPECT_TRUE(written.at(name) == bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Export, ShapeLanes, testing::Values(0, 1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Threads";
                         });

TEST(ShapeLanesFailure, AWriteThatFailsOnAWriterThreadFailsTheSet) {
  TempDir dir;
  bool committed = false;
  FailingFiles counting(0);
  {
    ShapeWriters writers(2);
    WriteLayers(dir, "count-", counting, &writers, &committed);
  }
  ASSERT_TRUE(committed);
  const int total = counting.writes;
  ASSERT_GT(total, 10);
  for (int n : {1, total / 3, total / 2, total - 1, total}) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(total));
    const TempDir failing;
    FailingFiles files(n);
    {
      ShapeWriters writers(2);
      WriteLayers(failing, "f-", files, &writers, &committed);
    }
    EXPECT_FALSE(committed);
    EXPECT_TRUE(files.Failed());
    EXPECT_NE(files.Error().find("No space left on device"), std::string::npos) << files.Error();
    // Neither final files nor temporary ones.
    for (const char* name : kNames)
      for (const char* extension : kExtensions) {
        const std::string file = std::string("f-") + name + extension;
        EXPECT_FALSE(std::filesystem::exists(failing.file(file))) << file;
        EXPECT_FALSE(std::filesystem::exists(failing.file(file + "." + std::to_string(::getpid()) + ".part"))) << file;
      }
  }
}

// Memory that runs out for a block of writes on the caller's thread or for
// a file's buffer on a writer thread fails the set the same way: no thread,
// no file left behind.
TEST(ShapeLanesFailure, MemoryThatRunsOutOnEitherSideFailsTheSet) {
  TempDir dir;
  bool committed = false;
  int total;
  {
    RunningOutOfMemory counting(0);
    ExportFiles files;
    ShapeWriters writers(2);
    WriteLayers(dir, "count-", files, &writers, &committed);
    total = RunningOutOfMemory::mappings;
  }
  ASSERT_TRUE(committed);
  ASSERT_GT(total, 4);
  bool onCaller = false, onWriter = false;
  // A run may take a block fewer or more than another, as the writer
  // threads give theirs back.
  for (int n = 1; n <= total + 2; ++n) {
    SCOPED_TRACE("mapping " + std::to_string(n) + " of " + std::to_string(total));
    const TempDir failing;
    RunningOutOfMemory running(n);
    ExportFiles files;
    {
      ShapeWriters writers(2);
      WriteLayers(failing, "m-", files, &writers, &committed);
    }
    if (!RunningOutOfMemory::Failed()) {
      EXPECT_TRUE(committed) << files.Error();
      continue;
    }
    (RunningOutOfMemory::failedOffThread ? onWriter : onCaller) = true;
    EXPECT_FALSE(committed);
    EXPECT_TRUE(files.OutOfMemory()) << files.Error();
    EXPECT_NE(files.Error().find("Cannot allocate memory"), std::string::npos) << files.Error();
    for (const char* name : kNames)
      for (const char* extension : kExtensions) {
        const std::string file = std::string("m-") + name + extension;
        EXPECT_FALSE(std::filesystem::exists(failing.file(file))) << file;
      }
  }
  EXPECT_TRUE(onCaller);
  EXPECT_TRUE(onWriter);
}

}  // namespace
