/*
 * Holds the table of record identifiers with their permitted payload lengths, and derives two
 * lookup arrays from it at compile time. FDAT_VALID_LENGTHS serves the header check in the reader,
 * and kIndex serves FDAT_RecordName. A new record type needs only a new kTable row, with an
 * identifier below 128 and at most three lengths.
 */
#include "joblog/fdat_records.h"

namespace {

struct ValidLengths {
  uint16_t id;
  uint16_t lengths[3];  // 0 after the last listed length (except a lone 0)
  // Separates a real length of 0, as for identifier 111, from the zeros that pad the array.
  uint8_t count;
  const char* name;
};

// The identifiers a job log may hold and the payload lengths each may have.
// Identifiers without a name carry field computer data no report uses.
constexpr ValidLengths kTable[] = {
    {1, {32}, 1, "FDAT_ID_INIT_HEADER"},
    {2, {42}, 1, "FDAT_ID_INIT_PROGRAM"},
    {3, {112}, 1, "FDAT_ID_INIT_INFO"},
    {32, {194}, 1, nullptr},
    {33, {2}, 1, nullptr},
    {34, {17}, 1, nullptr},
    {35, {5}, 1, "KFX_FDAT_ID_CONSOLE_BOOMEVENT"},
    {36, {5}, 1, "KFX_FDAT_ID_CONSOLE_RATETARGET"},
    {37, {5}, 1, "KFX_FDAT_ID_CONSOLE_RATEACTUAL"},
    {64, {194}, 1, nullptr},
    {65, {12}, 1, nullptr},
    {66, {15}, 1, nullptr},
    {67, {20}, 1, nullptr},
    {68, {32}, 1, "KFX_FDAT_ID_GPS_SOLUTION"},
    {69, {28}, 1, "KFX_FDAT_ID_GPS_BOOMPOS"},
    {87, {194}, 1, "KFX_FDAT_ID_SRI_UNIT"},
    {88, {1}, 1, "KFX_FDAT_ID_SRI_CONSTANTS"},
    {89, {4}, 1, "KFX_FDAT_ID_SRI_CURRENTDATA"},
    {96, {194}, 1, nullptr},
    {97, {893}, 1, nullptr},
    {98, {22}, 1, nullptr},
    // 100 is checked as a range below.
    {101, {250}, 1, "FDAT_ID_APPLRPT_CUSTOMER"},
    {102, {250}, 1, "FDAT_ID_APPLRPT_APPLICATOR"},
    {103, {225}, 1, "FDAT_ID_APPLRPT_FLDCOND"},
    {104, {520, 624}, 2, "FDAT_ID_APPLRPT_FLDINFO"},
    {105, {312, 320, 352}, 3, "FDAT_ID_APPLRPT_MISC"},
    {106, {1808, 1856}, 2, "APPREPORT_PRODUCT_INFORMATION"},
    {107, {66}, 1, "FDAT_ID_APPLRPT_WEATHER"},
    {108, {96}, 1, "FDAT_ID_JOBCLOSE"},
    {109, {56, 72}, 2, "FDAT_ID_SCOUTHDR"},
    {110, {16}, 1, "FDAT_ID_SCOUTPOINT"},
    {111, {0}, 1, "FDAT_ID_JOBPAUSE"},
    {112, {0}, 1, "FDAT_ID_JOBRESUME"},
    {113, {24}, 1, "FDAT_ID_APPLRPT_BOOM"},
    {114, {1080}, 1, nullptr},
    {115, {460}, 1, nullptr},
    {116, {40}, 1, nullptr},
    {117, {8}, 1, "FDAT_ID_PRODCHAIN"},
    {118, {64}, 1, "FDAT_ID_JOBDATA_WEATHERDATA"},
    {119, {16}, 1, "FDAT_ID_APPLRPT_BOOMOFFSET"},
};

// Direct lookup by identifier: index + 1 into kTable, 0 for unlisted.
struct Index {
  // The offset of 1 frees 0 to mean unlisted: identifier 1 sits at index 0 of kTable and stores 1.
  uint8_t slot[128] = {};
  constexpr Index() {
    for (std::size_t i = 0; i < sizeof kTable / sizeof kTable[0]; ++i) slot[kTable[i].id] = static_cast<uint8_t>(i + 1);
  }
};
constexpr Index kIndex;

// Every slot starts as kNone, since a slot left at zero would make an empty payload valid for any
// identifier. Row 106 ends as 1808, 1856, kNone, and row 111 as 0, kNone, kNone.
constexpr FDAT_ValidLengths MakeValidLengths() {
  FDAT_ValidLengths v{};
  for (auto& row : v.length)
    for (auto& l : row) l = FDAT_ValidLengths::kNone;
  for (const auto& entry : kTable)
    for (uint8_t i = 0; i < entry.count; ++i) v.length[entry.id][i] = entry.lengths[i];
  return v;
}

}  // namespace

// Initialised from a constant expression, so it is filled before any run-time initialiser can use
// it.
const FDAT_ValidLengths FDAT_VALID_LENGTHS = MakeValidLengths();

const char* FDAT_RecordName(uint16_t id) {
  // The range test must come first because slot has 128 entries. Identifier 100 also gives
  // nullptr, as its range check lives outside kTable.
  if (id >= 128 || kIndex.slot[id] == 0) return nullptr;
  return kTable[kIndex.slot[id] - 1].name;
}

