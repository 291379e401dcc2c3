#include "export/gis_export.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "export/coverage_map_shapefile.h"
#include "export/exportable_positions.h"
#include "jobdata/coverage_pass.h"
#include "platform/posix/replace_file.h"
#include "platform/program_paths.h"
#include "platform/windows1252.h"

using namespace TALVO::REPORT;

namespace {

std::mutex moduleLock;
std::string moduleFolder;
GisWriterFactory factory = nullptr;

// The module's factory, loaded once; nullptr with the loader's reason.
GisWriterFactory LoadFactory(std::string& error) {
  std::lock_guard<std::mutex> hold(moduleLock);
  if (factory) return factory;
  std::string folder = moduleFolder.empty() ? KFX_ExecutableFolder() : moduleFolder + "/";
  const std::string path = folder + kGisModuleName;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    error = why ? why : path;
    return nullptr;
  }
  factory = reinterpret_cast<GisWriterFactory>(::dlsym(module, kGisWriterFactoryName));
  if (!factory) error = path + ": no " + kGisWriterFactoryName;
  return factory;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A text of the string table (Windows-1252) as the UTF-8 the files hold.
std::string Utf8Text(uint32_t id) { return KFX_Windows1252ToUtf8(KFX_LoadString(id)); }

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Removes the temporary folder and whatever is in it (files only: the
// writer makes no folders).
void RemoveFolder(const std::string& folder) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

KFX_Status NotWritten(const std::string& what, const std::string& why) {
  return KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_NOT_WRITTEN, {what, why});
}

// The temporary folders are ".fdat-export-<pid>-XXXXXX": a later export can
// tell the folder of a process that was killed (Ctrl-C) from one that is
// still writing.
constexpr char kTemporaryPrefix[] = ".fdat-export-";

// The pid in a temporary folder's name; 0 when it is not one.
pid_t TemporaryPid(const char* entry) {
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(entry, kTemporaryPrefix, prefix) != 0) return 0;
  const char* p = entry + prefix;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || pid <= 0 || std::strlen(p + 1) != 6) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the temporary folders that killed exports of this user left in
// `folder`, with the files in them.
void RemoveLeftovers(const std::string& folder) {
  KFX_RemoveLeftoversOfDeadProcesses(folder, TemporaryPid, /*folders=*/true);
}

// Whether `path` is a symbolic link that another user (not root) made: an
// export does not write through it (the rule of the kernel's
// protected_symlinks, for a folder anyone can make links in).
bool IsForeignLink(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return st.st_uid != ::geteuid() && st.st_uid != 0;
}

KFX_Status WriteLayers(GisFormat format, const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                       bool manualConsoleDisplay, const std::string& output, const std::string& temporary,
                       std::vector<std::string>& files) {
  std::string error;
  const GisWriterFactory create = LoadFactory(error);
  if (!create) return KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_MODULE_MISSING, {error});

  GisWriterRequest request;
  request.format = format;
  request.folder = temporary;
  request.fileName = format == GisFormat::kGeoJson ? std::string() : NameOf(output);
  // The rate classes of the KMZ's polygons are the report's coverage map's.
  const coverage::CoverageColorBlock colors{job.misc.colorHigh, job.misc.colorOk, job.misc.colorLow,
                                            job.misc.highFactor, job.misc.lowFactor};
  request.lowColor = colors.low;
  request.onTargetColor = colors.ok;
  request.highColor = colors.high;
  request.lowName = Utf8Text(IDS_KMZ_RATE_LOW);
  request.onTargetName = Utf8Text(IDS_KMZ_RATE_ON_TARGET);
  request.highName = Utf8Text(IDS_KMZ_RATE_HIGH);
  request.legendName = Utf8Text(IDS_KMZ_LEGEND);
  request.pathName = Utf8Text(IDS_KMZ_GPS_PATH);
  std::unique_ptr<GisWriter> writer(create(request, error));
  if (!writer) return NotWritten(output, error);

  KFX_Status status;
  {
    CoverageMapShapeFile map;
    const GpsExtents& extents = facts.extents;
    map.SetSinks(writer.get());
    map.SetNdvi(facts.hasSensorData);
    map.SetHasWeather(facts.hasWeatherData);
    map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
    map.SetSections(std::clamp(job.boomCount, 0, FDAT_MAX_BOOMS), job.booms);
    map.SetProducts(job.ProductCount(), job.products.data());
    map.SetColors(colors);
    map.SetWeatherMasks(options.weather);
    // Only the layer names come from the path: what a shapefile's name adds
    // to it.
    map.Configure("layers.shp", options.zeroRate, options.filter);
    if (!map.Begin()) return NotWritten(output, writer->Error());
    CoveragePass pass(job, facts, manualConsoleDisplay, nullptr);
    if (!pass.Run(facts.jobLogPath.c_str(), map) && !writer->Failed())
      theProgramServices.DebugPrint("FDAT EXPORT GIS:  The job log could not be read again.");
    const bool finished = map.Finish();
    if (!map.CreationStatus().ok()) status = map.CreationStatus();
    else if (!finished) status = NotWritten(output, writer->Error());
  }
  const bool closed = writer->Close();
  if (status.ok() && !closed) status = NotWritten(output, writer->Error());
  if (!status.ok()) return status;
  files = writer->Files();
  return status;
}

}  // namespace

void SetGisModuleFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(moduleLock);
  moduleFolder = folder;
}

KFX_Status ExportJobGis(GisFormat format, const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                        bool manualConsoleDisplay, const std::string& output) {
  if (!HasExportablePositions(facts)) {
    theProgramServices.DebugPrint("FDAT EXPORT GIS:  No GPS data collected to create Export Files.");
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_GIS_FILES);
  }
  std::string destination = format == GisFormat::kGeoJson ? output : FolderOf(output);
  if (format == GisFormat::kGeoJson && ::mkdir(destination.c_str(), 0777) != 0 && errno != EEXIST)
    return KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_NO_TEMPORARY, {destination, std::strerror(errno)});
  if (format == GisFormat::kGeoJson && IsForeignLink(destination))
    return KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_FOREIGN_LINK, {destination});
  RemoveLeftovers(destination);
  // A folder of this export's own, which nobody else can plant files in.
  std::string pattern = destination + "/" + kTemporaryPrefix + std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data()))
    return KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_NO_TEMPORARY, {destination, std::strerror(errno)});
  const std::string temporary = name.data();

  std::vector<std::string> files;
  KFX_Status status;
  try {
    status = WriteLayers(format, job, facts, options, manualConsoleDisplay, output, temporary, files);
  } catch (const std::bad_alloc&) {
    status = KFX_Status(KFX_Status::Code::kNoMemory, IDS_GIS_NOT_WRITTEN, {output, std::strerror(ENOMEM)});
  } catch (const std::exception& e) {
    status = NotWritten(output, e.what());
  }
  if (status.ok()) {
    for (const std::string& file : files) {
      const std::string target = format == GisFormat::kGeoJson ? destination + "/" + file : output;
      if (::rename((temporary + "/" + file).c_str(), target.c_str()) != 0) {
        status = NotWritten(target, std::strerror(errno));
        break;
      }
    }
  }
  if (!status.ok()) theProgramServices.DebugPrintf("FDAT EXPORT GIS:  %s", status.Message().c_str());
  RemoveFolder(temporary);
  return status;
}
