#pragma once
// Record identifiers and payload layouts of a job log (.fdat).
//
// A job log is a stream of records: a 4-byte header (u16 identifier, u16
// payload length, little-endian) followed by the payload. Payloads are packed
// little-endian structures; each structure below mirrors one payload byte for
// byte, and its size is checked at compile time. Text fields are 8-bit
// Windows-1252 and may fill their whole field without a terminator: read them
// with FDAT_Text(), never with strlen().
//
// Where a record has several valid lengths, older writers produced the
// shorter ones: the same layout cut off at the end.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "job log payloads are read in place as little-endian");

// ---- identifiers ---------------------------------------------------------
enum : uint16_t {
  FDAT_ID_INIT_HEADER = 1,
  FDAT_ID_INIT_PROGRAM = 2,
  FDAT_ID_INIT_INFO = 3,
  KFX_FDAT_ID_CONSOLE_BOOMEVENT = 35,
  KFX_FDAT_ID_CONSOLE_RATETARGET = 36,
  KFX_FDAT_ID_CONSOLE_RATEACTUAL = 37,
  KFX_FDAT_ID_GPS_SOLUTION = 68,
  KFX_FDAT_ID_GPS_BOOMPOS = 69,
  KFX_FDAT_ID_SRI_UNIT = 87,
  KFX_FDAT_ID_SRI_CONSTANTS = 88,
  KFX_FDAT_ID_SRI_CURRENTDATA = 89,
  FDAT_ID_APPLRPT_CUSTOMER = 101,
  FDAT_ID_APPLRPT_APPLICATOR = 102,
  FDAT_ID_APPLRPT_FLDCOND = 103,
  FDAT_ID_APPLRPT_FLDINFO = 104,
  FDAT_ID_APPLRPT_MISC = 105,
  APPREPORT_PRODUCT_INFORMATION = 106,
  FDAT_ID_APPLRPT_WEATHER = 107,
  FDAT_ID_JOBCLOSE = 108,
  FDAT_ID_SCOUTHDR = 109,
  FDAT_ID_SCOUTPOINT = 110,
  FDAT_ID_JOBPAUSE = 111,
  FDAT_ID_JOBRESUME = 112,
  FDAT_ID_APPLRPT_BOOM = 113,
  FDAT_ID_PRODCHAIN = 117,
  FDAT_ID_JOBDATA_WEATHERDATA = 118,
  FDAT_ID_APPLRPT_BOOMOFFSET = 119,
};

constexpr std::size_t FDAT_HEADER_SIZE = 4;
// Largest payload a reader holds; longer payloads are cut to this.
constexpr std::size_t FDAT_MAX_PAYLOAD = 10240;
// Products of a job that have their own per-product fields (thresholds, chain).
constexpr int FDAT_MAX_CHANNELS = 5;
constexpr int FDAT_INGREDIENTS = 5;

// The file type text of the first record.
constexpr const char FDAT_FILE_TYPE[] = "Talvo Binary File";

// Name of a record identifier (FDAT_ID_JOBCLOSE, ...) or nullptr for the
// identifiers that have none.
const char* FDAT_RecordName(uint16_t id);

// The payload lengths each identifier may have (older writers produced the
// shorter ones). kNone never equals a 16-bit length.
struct FDAT_ValidLengths {
  static constexpr uint32_t kNone = 0x10000;
  uint32_t length[128][3];
};
extern const FDAT_ValidLengths FDAT_VALID_LENGTHS;
// Identifier 100 may have any length in this range.
constexpr uint16_t FDAT_ID_RANGE = 100;
constexpr uint16_t FDAT_RANGE_MIN = 19280;
constexpr uint16_t FDAT_RANGE_MAX = 21656;

// Whether the validity table lists `length` for `id`.
inline bool FDAT_IsListedHeader(uint16_t id, uint16_t length) {
  if (id >= 128) return false;
  if (id == FDAT_ID_RANGE) return length >= FDAT_RANGE_MIN && length <= FDAT_RANGE_MAX;
  const uint32_t* l = FDAT_VALID_LENGTHS.length[id];
  return l[0] == length || l[1] == length || l[2] == length;
}

// Text of a fixed-size text field: up to its first zero byte, never beyond
// the field.
template <std::size_t N>
inline std::string_view FDAT_Text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// Stores `text` in a text field, cut to N - 1 characters and zero-filled.
template <std::size_t N>
inline void FDAT_SetText(char (&field)[N], std::string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

#pragma pack(push, 1)

struct FDAT_INIT_HEADER {  // 1
  char fileType[21];
  char fdatVersion[11];
};

struct FDAT_INIT_PROGRAM {  // 2
  char prgName[31];
  char prgVersion[11];
};

struct FDAT_INIT_INFO {  // 3
  char text1[31];
  char text2[81];
};

struct FDAT_CONSOLE_BOOMEVENT {  // 35
  uint8_t boom;     // counted from 0
  uint16_t event;   // 1 = switched off, 2 = switched on
  uint16_t unused;
};
enum : uint16_t { FDAT_BOOM_OFF = 1, FDAT_BOOM_ON = 2 };

struct FDAT_CONSOLE_RATE {  // 36 target, 37 actual
  uint8_t product;  // counted from 0
  float rate;
};

struct FDAT_GPS_SOLUTION {  // 68
  float time;       // seconds since midnight
  double latitude;  // radians
  double longitude;
  float altitude;   // metres
  float speed;      // metres per second
  float heading;    // radians, clockwise from north
};

struct FDAT_GPS_BOOMPOS {  // 69
  float time;
  double heading;
  double latitude;
  double longitude;
};

struct FDAT_SRI_UNIT {  // 87
  char manufacturer[81];
  char model[81];
  char serialNumber[21];
  char firmwareVersion[11];
};

struct FDAT_SRI_CONSTANTS {  // 88
  uint8_t enabled;
};

struct FDAT_SRI_CURRENTDATA {  // 89
  float reading;
};

struct FDAT_APPLRPT_CUSTOMER {  // 101
  uint8_t unused[25];
  char name[100];
  char address[100];
  char number[25];
};

struct FDAT_APPLRPT_APPLICATOR {  // 102
  char name[100];
  char address[100];
  char licence[50];
};

struct FDAT_APPLRPT_FLDCOND {  // 103
  char applicationType[100];
  char soilCondition[100];
  char moisture[25];
};

struct FDAT_APPLRPT_FLDINFO {  // 104
  char name[100];
  char crop[100];
  char area[20];
  char section[100];
  char county[100];
  char township[100];
  uint32_t boundaryId;     // absent in the 520-byte form
  char boundaryArea[100];  // absent in the 520-byte form
};
constexpr uint16_t FDAT_FLDINFO_OLD_SIZE = 520;

struct FDAT_APPLRPT_MISC {  // 105
  char tipSize[20];
  char notes[255];
  uint8_t unused1[5];
  uint32_t colorHigh;  // 0x00BBGGRR
  uint32_t colorOk;
  uint32_t colorLow;
  uint8_t unused2[4];
  double highFactor;
  double lowFactor;
  double zeroThreshold[FDAT_MAX_CHANNELS];  // 312: none, 320: first only
};

struct FDAT_INGREDIENT {
  char name[26];
  char manufacturer[100];
  char epaNumber[50];
  char ratio[15];
  char targetPests[100];
};

struct FDAT_PRODUCT_INFORMATION {  // 106
  char name[27];
  char manufacturer[100];
  char epaNumber[50];
  char targetPests[100];
  uint8_t singleColor;
  uint8_t unused1[2];
  double appliedArea;    // square metres
  uint8_t unused2[16];
  double appliedVolume;  // product's volume unit
  uint8_t unused3[32];
  uint8_t isMix;
  FDAT_INGREDIENT ingredients[FDAT_INGREDIENTS];
  uint32_t boomMask;     // older writers leave it 0 (meaning every boom)
  char tankNumber[52];   // the 1808-byte form ends after its first 4 bytes
};
constexpr uint16_t FDAT_PRODUCT_OLD_SIZE = 1808;

struct FDAT_APPLRPT_WEATHER {  // 107
  char observationTime[30];
  char humidity[9];
  char temperature[9];
  char windDirection[9];
  char windSpeed[9];
};

// A Windows SYSTEMTIME: local time; a year below 1900 means "no time".
struct FDAT_SYSTEMTIME {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

struct FDAT_JOBCLOSE {  // 108
  uint8_t unused1[26];
  FDAT_SYSTEMTIME start;
  uint8_t unused2[16];
  FDAT_SYSTEMTIME end;
  uint8_t unused3[18];
  int32_t productCount;
};

struct FDAT_SCOUTHDR {  // 109
  uint32_t typeFlags;
  uint32_t referenceId;
  char name[40];
  int32_t pointCount;
  uint8_t unused1[12];
  uint32_t color;  // absent in the 56-byte form
  uint8_t unused2[4];
};
constexpr uint32_t FDAT_SCOUT_BOUNDARY = 0x01000000;
constexpr uint32_t FDAT_SCOUT_BOUNDARY_HIDDEN = 0x02000000;
constexpr uint16_t FDAT_SCOUTHDR_OLD_SIZE = 56;

struct FDAT_SCOUTPOINT {  // 110
  double latitude;  // radians
  double longitude;
};

struct FDAT_APPLRPT_BOOM {  // 113
  double width;          // metres
  double rightOffset;    // centre, right of the reference point
  double forwardOffset;  // ahead of the reference point
};

struct FDAT_PRODCHAIN {  // 117
  uint8_t inChain[FDAT_MAX_CHANNELS];
  uint8_t unused;
  int16_t master;
};

struct FDAT_JOBDATA_WEATHERDATA {  // 118
  double temperature;
  double humidity;
  double dewPoint;
  double pressure;
  double windSpeed;
  double windGust;
  double windDirection;
  uint8_t windPresent;
  uint8_t unused[7];
};

struct FDAT_APPLRPT_BOOMOFFSET {  // 119
  double rightOffset;
  double forwardOffset;
};

#pragma pack(pop)

// Identifier of each payload structure, for the typed copies and the writer.
template <class T> struct FDAT_RecordId;
#define FDAT_RECORD_ID(T, ID, SIZE)                                              \
  static_assert(sizeof(T) == (SIZE), #T " must mirror the payload byte for byte"); \
  template <> struct FDAT_RecordId<T> { static constexpr uint16_t value = (ID); };
FDAT_RECORD_ID(FDAT_INIT_HEADER, FDAT_ID_INIT_HEADER, 32)
FDAT_RECORD_ID(FDAT_INIT_PROGRAM, FDAT_ID_INIT_PROGRAM, 42)
FDAT_RECORD_ID(FDAT_INIT_INFO, FDAT_ID_INIT_INFO, 112)
FDAT_RECORD_ID(FDAT_CONSOLE_BOOMEVENT, KFX_FDAT_ID_CONSOLE_BOOMEVENT, 5)
FDAT_RECORD_ID(FDAT_GPS_SOLUTION, KFX_FDAT_ID_GPS_SOLUTION, 32)
FDAT_RECORD_ID(FDAT_GPS_BOOMPOS, KFX_FDAT_ID_GPS_BOOMPOS, 28)
FDAT_RECORD_ID(FDAT_SRI_UNIT, KFX_FDAT_ID_SRI_UNIT, 194)
FDAT_RECORD_ID(FDAT_SRI_CONSTANTS, KFX_FDAT_ID_SRI_CONSTANTS, 1)
FDAT_RECORD_ID(FDAT_SRI_CURRENTDATA, KFX_FDAT_ID_SRI_CURRENTDATA, 4)
FDAT_RECORD_ID(FDAT_APPLRPT_CUSTOMER, FDAT_ID_APPLRPT_CUSTOMER, 250)
FDAT_RECORD_ID(FDAT_APPLRPT_APPLICATOR, FDAT_ID_APPLRPT_APPLICATOR, 250)
FDAT_RECORD_ID(FDAT_APPLRPT_FLDCOND, FDAT_ID_APPLRPT_FLDCOND, 225)
FDAT_RECORD_ID(FDAT_APPLRPT_FLDINFO, FDAT_ID_APPLRPT_FLDINFO, 624)
FDAT_RECORD_ID(FDAT_APPLRPT_MISC, FDAT_ID_APPLRPT_MISC, 352)
FDAT_RECORD_ID(FDAT_PRODUCT_INFORMATION, APPREPORT_PRODUCT_INFORMATION, 1856)
FDAT_RECORD_ID(FDAT_APPLRPT_WEATHER, FDAT_ID_APPLRPT_WEATHER, 66)
FDAT_RECORD_ID(FDAT_JOBCLOSE, FDAT_ID_JOBCLOSE, 96)
FDAT_RECORD_ID(FDAT_SCOUTHDR, FDAT_ID_SCOUTHDR, 72)
FDAT_RECORD_ID(FDAT_SCOUTPOINT, FDAT_ID_SCOUTPOINT, 16)
FDAT_RECORD_ID(FDAT_APPLRPT_BOOM, FDAT_ID_APPLRPT_BOOM, 24)
FDAT_RECORD_ID(FDAT_PRODCHAIN, FDAT_ID_PRODCHAIN, 8)
FDAT_RECORD_ID(FDAT_JOBDATA_WEATHERDATA, FDAT_ID_JOBDATA_WEATHERDATA, 64)
FDAT_RECORD_ID(FDAT_APPLRPT_BOOMOFFSET, FDAT_ID_APPLRPT_BOOMOFFSET, 16)
#undef FDAT_RECORD_ID
// The rate records 36 and 37 share one layout; name the identifier when writing.
static_assert(sizeof(FDAT_CONSOLE_RATE) == 5);
static_assert(sizeof(FDAT_INGREDIENT) == 291);
static_assert(sizeof(FDAT_SYSTEMTIME) == 16);

// Field offsets the record tables give, checked where a slip is easy.
static_assert(offsetof(FDAT_APPLRPT_FLDINFO, boundaryId) == 520);
static_assert(offsetof(FDAT_APPLRPT_MISC, colorHigh) == 280);
static_assert(offsetof(FDAT_APPLRPT_MISC, highFactor) == 296);
static_assert(offsetof(FDAT_APPLRPT_MISC, zeroThreshold) == 312);
static_assert(offsetof(FDAT_PRODUCT_INFORMATION, appliedArea) == 280);
static_assert(offsetof(FDAT_PRODUCT_INFORMATION, appliedVolume) == 304);
static_assert(offsetof(FDAT_PRODUCT_INFORMATION, isMix) == 344);
static_assert(offsetof(FDAT_PRODUCT_INFORMATION, boomMask) == 1800);
static_assert(offsetof(FDAT_JOBCLOSE, start) == 26);
static_assert(offsetof(FDAT_JOBCLOSE, end) == 58);
static_assert(offsetof(FDAT_JOBCLOSE, productCount) == 92);
static_assert(offsetof(FDAT_SCOUTHDR, pointCount) == 48);
static_assert(offsetof(FDAT_SCOUTHDR, color) == 64);
static_assert(offsetof(FDAT_PRODCHAIN, master) == 6);
static_assert(offsetof(FDAT_JOBDATA_WEATHERDATA, windPresent) == 56);
static_assert(offsetof(FDAT_GPS_SOLUTION, altitude) == 20);
static_assert(offsetof(FDAT_GPS_BOOMPOS, latitude) == 12);
