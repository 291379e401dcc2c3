/*
 * Spoils a finished job log on purpose, to give readers something to recover from. The whole file
 * is read into memory, its record starts are found from the length fields, and the result is
 * written back over the same path. The cut comes before the garbage, so that garbage is placed by
 * the records that remain.
 */
#include "tools/fdatgen/damage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "joblog/fdat_records.h"
#include "tools/fdatgen/random.h"

namespace fdatgen::sim {
namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  bytes.clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// fclose writes out what is still buffered, so a full disk may show up only there; its result
// counts too.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

bool ApplyDamage(const SimulatorOptions& o, std::string* error) {
  std::string bytes;
  if (!ReadWhole(o.output, bytes)) {
    if (error) *error = "cannot read back " + o.output + " to damage it";
    return false;
  }
  // Record starts, from the framing.
  std::vector<std::size_t> starts;
  // A record is a 4-byte header, with the payload length in bytes 2 and 3, low byte first, then
  // the payload. Length bytes 0x2C 0x01 mean 300, so the next record starts 304 bytes on.
  for (std::size_t pos = 0; pos + 4 <= bytes.size();) {
    starts.push_back(pos);
    std::size_t length = static_cast<uint8_t>(bytes[pos + 2]) | (static_cast<uint8_t>(bytes[pos + 3]) << 8);
    pos += 4 + length;
  }
  // Derived from the seed, so the same options damage the same file alike.
  Random rng(o.seed ^ 0x5DA3A6E0C1F2B4D7ull);
  const bool garbage = o.damage == Damage::Garbage || o.damage == Damage::Both;
  const bool cut = o.damage == Damage::Cut || o.damage == Damage::Both;

  if (cut) {
    // End the file inside the payload of the last record that has one.
    std::size_t victim = 0;
    // Searches backwards and stops at index 3, so the three opening records stay whole and a
    // victim of 0 can mean none found.
    for (std::size_t i = starts.size(); i-- > 3;) {
      std::size_t length = static_cast<uint8_t>(bytes[starts[i] + 2]) | (static_cast<uint8_t>(bytes[starts[i] + 3]) << 8);
      if (length >= 2) {
        victim = i;
        break;
      }
    }
    if (victim == 0) {
      if (error) *error = "the job log has no record that can be cut";
      return false;
    }
    std::size_t length = static_cast<uint8_t>(bytes[starts[victim] + 2]) | (static_cast<uint8_t>(bytes[starts[victim] + 3]) << 8);
    // Keeps the header and at least one payload byte but never all: a payload of 10 keeps 1 to 9.
    // This is why the length must be at least 2.
    bytes.resize(starts[victim] + 4 + 1 + static_cast<std::size_t>(rng.Int(static_cast<int>(length) - 1)));
    // Drops the starts that now lie beyond the end of the file.
    starts.resize(victim + 1);
  }

  if (garbage) {
    // Runs of random bytes between records after the opening ones, where at
    // least six records follow so that a reader can find its way back. A run
    // never starts with a header the reader would accept.
    std::size_t first = 4, last = starts.size() >= 10 ? starts.size() - 6 : starts.size();
    // Short logs have fewer than four records to skip; the range then shrinks to the end of the
    // file.
    if (first > last) first = last;
    std::vector<std::size_t> at;
    for (int i = 0; i < o.damageCount; ++i) {
      std::size_t index = first + static_cast<std::size_t>(rng.Int(static_cast<int>(last - first + 1)));
      at.push_back(index < starts.size() ? starts[index] : bytes.size());
    }
    // The copy below only moves forward, so positions must ascend. Equal positions are fine: their
    // runs follow one another.
    std::sort(at.begin(), at.end());
    std::string out;
    out.reserve(bytes.size() + at.size() * 16);
    std::size_t from = 0;
    for (std::size_t pos : at) {
      out.append(bytes, from, pos - from);
      from = pos;
      int n = rng.Int(1, 16);
      std::string run(static_cast<std::size_t>(n), '\0');
      for (auto& ch : run) ch = static_cast<char>(rng.Int(256));
      // A header takes 4 bytes, so shorter runs cannot hold one. Redrawing the first byte changes
      // the identifier until the pair is no longer listed.
      if (n >= 4) {
        for (;;) {
          uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(run[0]) | (static_cast<uint8_t>(run[1]) << 8));
          uint16_t len = static_cast<uint16_t>(static_cast<uint8_t>(run[2]) | (static_cast<uint8_t>(run[3]) << 8));
          if (!FDAT_IsListedHeader(id, len)) break;
          run[0] = static_cast<char>(rng.Int(256));
        }
      }
      out += run;
    }
    out.append(bytes, from, std::string::npos);
    bytes.swap(out);
  }

  if (!WriteWhole(o.output, bytes)) {
    if (error) *error = "cannot write " + o.output;
    return false;
  }
  return true;
}

}  // namespace fdatgen::sim
