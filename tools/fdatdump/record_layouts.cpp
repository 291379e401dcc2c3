/*
 * Describes the job log's records as constant tables, so that the decoder needs no code per record
 * type. Each field row gives a name, an offset, a size and the way to show it, with a unit, bit
 * mask, list of names or nested group where needed. LAYOUT joins the rows of a record with their
 * count and the structure's size, and kRecords ties the result to an identifier. LayoutOf looks a
 * layout up by identifier, while OpeningLayout picks one of the three opening records by position.
 */
#include "tools/fdatdump/record_layouts.h"

#include <array>
#include <type_traits>

#include "joblog/fdat_records.h"

namespace fdatdump {
namespace {

// A field of record type T shown as its member is named.
#define FIELD(T, member, show) {#member, offsetof(T, member), sizeof(T::member), Show::show}
// The unit is text printed after the number; the decoder uses it for Real and Single.
#define FIELD_IN(T, member, show, unit) {#member, offsetof(T, member), sizeof(T::member), Show::show, unit}
// An array member: member[0], member[1], ...
#define ARRAY(T, member, show)                                                                       \
  {#member, offsetof(T, member), sizeof(T::member[0]), Show::show, nullptr,                         \
   static_cast<int>(std::extent_v<decltype(T::member)>)}
// A value drawn from the bits `mask` of a member, under a name of its own.
#define BITS(T, member, name, show, mask, names)                                                     \
  {name, offsetof(T, member), sizeof(T::member), Show::show, nullptr, 0, 0, mask, names,            \
   sizeof(names) / sizeof(NamedValue)}
#define LAYOUT(T, fields) {fields, std::size(fields), sizeof(T)}

// Offsets and text sizes come from the structures themselves, so a member that moves or grows
// needs no change in its row.
constexpr FieldLayout kInitHeader[] = {FIELD(FDAT_INIT_HEADER, fileType, Text), FIELD(FDAT_INIT_HEADER, fdatVersion, Text)};
constexpr FieldLayout kInitProgram[] = {FIELD(FDAT_INIT_PROGRAM, prgName, Text),
                                    FIELD(FDAT_INIT_PROGRAM, prgVersion, Text)};
constexpr FieldLayout kInitInfo[] = {FIELD(FDAT_INIT_INFO, text1, Text), FIELD(FDAT_INIT_INFO, text2, Text)};

constexpr NamedValue kBoomEvents[] = {{FDAT_BOOM_OFF, "off"}, {FDAT_BOOM_ON, "on"}};
// A BITS row needs a mask other than zero, because the decoder ANDs the value with it; 0xFFFF
// keeps the low 16 bits.
constexpr FieldLayout kBoomEvent[] = {
    FIELD(FDAT_CONSOLE_BOOMEVENT, boom, Unsigned),
    BITS(FDAT_CONSOLE_BOOMEVENT, event, "event", Named, 0xFFFFu, kBoomEvents),
    FIELD(FDAT_CONSOLE_BOOMEVENT, unused, Unsigned),
};

// Target and actual rates use the same structure and share this table.
constexpr FieldLayout kRate[] = {FIELD(FDAT_CONSOLE_RATE, product, Unsigned), FIELD(FDAT_CONSOLE_RATE, rate, Single)};

// Angles are taken as radians and printed with degrees beside them. TimeOfDay and Single read four
// bytes as a float whatever size the row gives, so they suit float members only.
constexpr FieldLayout kGpsSolution[] = {
    FIELD(FDAT_GPS_SOLUTION, time, TimeOfDay),
    FIELD(FDAT_GPS_SOLUTION, latitude, Angle),
    FIELD(FDAT_GPS_SOLUTION, longitude, Angle),
    FIELD_IN(FDAT_GPS_SOLUTION, altitude, Single, "m"),
    FIELD_IN(FDAT_GPS_SOLUTION, speed, Single, "m/s"),
    FIELD(FDAT_GPS_SOLUTION, heading, Angle),
};

// The order of the rows is the order of printing. Reading depends on the offsets alone, so rows
// can be rearranged freely.
constexpr FieldLayout kBoomPosition[] = {
    FIELD(FDAT_GPS_BOOMPOS, time, TimeOfDay),
    FIELD(FDAT_GPS_BOOMPOS, heading, Angle),
    FIELD(FDAT_GPS_BOOMPOS, latitude, Angle),
    FIELD(FDAT_GPS_BOOMPOS, longitude, Angle),
};

constexpr FieldLayout kSensorUnit[] = {
    FIELD(FDAT_SRI_UNIT, manufacturer, Text),
    FIELD(FDAT_SRI_UNIT, model, Text),
    FIELD(FDAT_SRI_UNIT, serialNumber, Text),
    FIELD(FDAT_SRI_UNIT, firmwareVersion, Text),
};
constexpr FieldLayout kSensorConstants[] = {FIELD(FDAT_SRI_CONSTANTS, enabled, Unsigned)};
constexpr FieldLayout kSensorReading[] = {FIELD(FDAT_SRI_CURRENTDATA, reading, Single)};

constexpr FieldLayout kCustomer[] = {
    FIELD(FDAT_APPLRPT_CUSTOMER, name, Text),
    FIELD(FDAT_APPLRPT_CUSTOMER, address, Text),
    FIELD(FDAT_APPLRPT_CUSTOMER, number, Text),
};
constexpr FieldLayout kApplicator[] = {
    FIELD(FDAT_APPLRPT_APPLICATOR, name, Text),
    FIELD(FDAT_APPLRPT_APPLICATOR, address, Text),
    FIELD(FDAT_APPLRPT_APPLICATOR, licence, Text),
};
constexpr FieldLayout kFieldCondition[] = {
    FIELD(FDAT_APPLRPT_FLDCOND, applicationType, Text),
    FIELD(FDAT_APPLRPT_FLDCOND, soilCondition, Text),
    FIELD(FDAT_APPLRPT_FLDCOND, moisture, Text),
};
constexpr FieldLayout kFieldInfo[] = {
    FIELD(FDAT_APPLRPT_FLDINFO, name, Text),        FIELD(FDAT_APPLRPT_FLDINFO, crop, Text),
    FIELD(FDAT_APPLRPT_FLDINFO, area, Text),        FIELD(FDAT_APPLRPT_FLDINFO, section, Text),
    FIELD(FDAT_APPLRPT_FLDINFO, county, Text),      FIELD(FDAT_APPLRPT_FLDINFO, township, Text),
    FIELD(FDAT_APPLRPT_FLDINFO, boundaryId, Unsigned), FIELD(FDAT_APPLRPT_FLDINFO, boundaryArea, Text),
};
// In the zeroThreshold row the size is that of one element and the count is the extent of the
// array; the decoder steps from element to element by that size.
constexpr FieldLayout kMisc[] = {
    FIELD(FDAT_APPLRPT_MISC, tipSize, Text),
    FIELD(FDAT_APPLRPT_MISC, notes, Text),
    FIELD(FDAT_APPLRPT_MISC, colorHigh, Hex),
    FIELD(FDAT_APPLRPT_MISC, colorOk, Hex),
    FIELD(FDAT_APPLRPT_MISC, colorLow, Hex),
    FIELD(FDAT_APPLRPT_MISC, highFactor, Real),
    FIELD(FDAT_APPLRPT_MISC, lowFactor, Real),
    ARRAY(FDAT_APPLRPT_MISC, zeroThreshold, Real),
};

// Offsets count from the start of one ingredient; the decoder adds the position of the record. As
// these fields are all texts, an ingredient is left out only when all five are empty.
constexpr FieldLayout kIngredientFields[] = {
    FIELD(FDAT_INGREDIENT, name, Text),
    FIELD(FDAT_INGREDIENT, manufacturer, Text),
    FIELD(FDAT_INGREDIENT, epaNumber, Text),
    FIELD(FDAT_INGREDIENT, ratio, Text),
    FIELD(FDAT_INGREDIENT, targetPests, Text),
};
// kProduct stores the address of this layout, so it has to be defined before that table.
constexpr RecordLayout kIngredient = LAYOUT(FDAT_INGREDIENT, kIngredientFields);
// In the group row, the ingredient at the offset itself is shown with index 1 and the one
// sizeof(FDAT_INGREDIENT) bytes further on with index 2, up to FDAT_INGREDIENTS of them.
constexpr FieldLayout kProduct[] = {
    FIELD(FDAT_PRODUCT_INFORMATION, name, Text),
    FIELD(FDAT_PRODUCT_INFORMATION, manufacturer, Text),
    FIELD(FDAT_PRODUCT_INFORMATION, epaNumber, Text),
    FIELD(FDAT_PRODUCT_INFORMATION, targetPests, Text),
    FIELD(FDAT_PRODUCT_INFORMATION, singleColor, Unsigned),
    FIELD_IN(FDAT_PRODUCT_INFORMATION, appliedArea, Real, "m2"),
    FIELD(FDAT_PRODUCT_INFORMATION, appliedVolume, Real),
    FIELD(FDAT_PRODUCT_INFORMATION, isMix, Unsigned),
    // ingredient[1].name ... ingredient[5].targetPests
    {"ingredient", offsetof(FDAT_PRODUCT_INFORMATION, ingredients), sizeof(FDAT_INGREDIENT), Show::Group, nullptr,
     FDAT_INGREDIENTS, 1, 0, nullptr, 0, &kIngredient},
    FIELD(FDAT_PRODUCT_INFORMATION, boomMask, Hex),
    FIELD(FDAT_PRODUCT_INFORMATION, tankNumber, Text),
};

constexpr FieldLayout kWeatherReport[] = {
    FIELD(FDAT_APPLRPT_WEATHER, observationTime, Text),
    FIELD(FDAT_APPLRPT_WEATHER, humidity, Text),
    FIELD(FDAT_APPLRPT_WEATHER, temperature, Text),
    FIELD(FDAT_APPLRPT_WEATHER, windDirection, Text),
    FIELD(FDAT_APPLRPT_WEATHER, windSpeed, Text),
};

// Time copies a whole FDAT_SYSTEMTIME from the offset, so it suits members of that type only.
constexpr FieldLayout kJobClose[] = {
    FIELD(FDAT_JOBCLOSE, start, Time),
    FIELD(FDAT_JOBCLOSE, end, Time),
    FIELD(FDAT_JOBCLOSE, productCount, Signed),
};

// Each type is a bit of its own. A combination such as 3 has no entry and prints as the bare
// number.
constexpr NamedValue kScoutTypes[] = {{1, "area"}, {2, "point"}, {4, "line"}};
// typeFlags is read four times: whole in hex, as the type in its low three bits, and for two flags
// shown as 0 or 1. For example, 0x0A leaves 2 under mask 7 and prints "type = 2 (point)".
constexpr FieldLayout kScoutHeader[] = {
    FIELD(FDAT_SCOUTHDR, typeFlags, Hex),
    BITS(FDAT_SCOUTHDR, typeFlags, "type", Named, 7u, kScoutTypes),
    {"boundary", offsetof(FDAT_SCOUTHDR, typeFlags), sizeof(uint32_t), Show::Flag, nullptr, 0, 0,
     FDAT_SCOUT_BOUNDARY},
    {"boundaryHidden", offsetof(FDAT_SCOUTHDR, typeFlags), sizeof(uint32_t), Show::Flag, nullptr, 0, 0,
     FDAT_SCOUT_BOUNDARY_HIDDEN},
    FIELD(FDAT_SCOUTHDR, referenceId, Unsigned),
    FIELD(FDAT_SCOUTHDR, name, Text),
    FIELD(FDAT_SCOUTHDR, pointCount, Signed),
    FIELD(FDAT_SCOUTHDR, color, Hex),
};
constexpr FieldLayout kScoutPoint[] = {FIELD(FDAT_SCOUTPOINT, latitude, Angle), FIELD(FDAT_SCOUTPOINT, longitude, Angle)};

constexpr FieldLayout kBoom[] = {
    FIELD_IN(FDAT_APPLRPT_BOOM, width, Real, "m"),
    FIELD_IN(FDAT_APPLRPT_BOOM, rightOffset, Real, "m"),
    FIELD_IN(FDAT_APPLRPT_BOOM, forwardOffset, Real, "m"),
};
// master is shown as signed, so a negative value keeps its sign.
constexpr FieldLayout kProductChain[] = {ARRAY(FDAT_PRODCHAIN, inChain, Unsigned), FIELD(FDAT_PRODCHAIN, master, Signed)};
constexpr FieldLayout kWeatherStation[] = {
    FIELD(FDAT_JOBDATA_WEATHERDATA, temperature, Real),  FIELD(FDAT_JOBDATA_WEATHERDATA, humidity, Real),
    FIELD(FDAT_JOBDATA_WEATHERDATA, dewPoint, Real),     FIELD(FDAT_JOBDATA_WEATHERDATA, pressure, Real),
    FIELD(FDAT_JOBDATA_WEATHERDATA, windSpeed, Real),    FIELD(FDAT_JOBDATA_WEATHERDATA, windGust, Real),
    FIELD(FDAT_JOBDATA_WEATHERDATA, windDirection, Real), FIELD(FDAT_JOBDATA_WEATHERDATA, windPresent, Unsigned),
};
constexpr FieldLayout kBoomOffset[] = {
    FIELD_IN(FDAT_APPLRPT_BOOMOFFSET, rightOffset, Real, "m"),
    FIELD_IN(FDAT_APPLRPT_BOOMOFFSET, forwardOffset, Real, "m"),
};

struct RecordFields {
  int id;
  RecordLayout layout;
};

// The order of rows is free, but an identifier may appear only once: in ById a later row would
// replace an earlier one. A record without a row is still listed by the dump, with no fields under
// it.
constexpr RecordFields kRecords[] = {
    {KFX_FDAT_ID_CONSOLE_BOOMEVENT, LAYOUT(FDAT_CONSOLE_BOOMEVENT, kBoomEvent)},
    {KFX_FDAT_ID_CONSOLE_RATETARGET, LAYOUT(FDAT_CONSOLE_RATE, kRate)},
    {KFX_FDAT_ID_CONSOLE_RATEACTUAL, LAYOUT(FDAT_CONSOLE_RATE, kRate)},
    {KFX_FDAT_ID_GPS_SOLUTION, LAYOUT(FDAT_GPS_SOLUTION, kGpsSolution)},
    {KFX_FDAT_ID_GPS_BOOMPOS, LAYOUT(FDAT_GPS_BOOMPOS, kBoomPosition)},
    {KFX_FDAT_ID_SRI_UNIT, LAYOUT(FDAT_SRI_UNIT, kSensorUnit)},
    {KFX_FDAT_ID_SRI_CONSTANTS, LAYOUT(FDAT_SRI_CONSTANTS, kSensorConstants)},
    {KFX_FDAT_ID_SRI_CURRENTDATA, LAYOUT(FDAT_SRI_CURRENTDATA, kSensorReading)},
    {FDAT_ID_APPLRPT_CUSTOMER, LAYOUT(FDAT_APPLRPT_CUSTOMER, kCustomer)},
    {FDAT_ID_APPLRPT_APPLICATOR, LAYOUT(FDAT_APPLRPT_APPLICATOR, kApplicator)},
    {FDAT_ID_APPLRPT_FLDCOND, LAYOUT(FDAT_APPLRPT_FLDCOND, kFieldCondition)},
    {FDAT_ID_APPLRPT_FLDINFO, LAYOUT(FDAT_APPLRPT_FLDINFO, kFieldInfo)},
    {FDAT_ID_APPLRPT_MISC, LAYOUT(FDAT_APPLRPT_MISC, kMisc)},
    {APPREPORT_PRODUCT_INFORMATION, LAYOUT(FDAT_PRODUCT_INFORMATION, kProduct)},
    {FDAT_ID_APPLRPT_WEATHER, LAYOUT(FDAT_APPLRPT_WEATHER, kWeatherReport)},
    {FDAT_ID_JOBCLOSE, LAYOUT(FDAT_JOBCLOSE, kJobClose)},
    {FDAT_ID_SCOUTHDR, LAYOUT(FDAT_SCOUTHDR, kScoutHeader)},
    {FDAT_ID_SCOUTPOINT, LAYOUT(FDAT_SCOUTPOINT, kScoutPoint)},
    {FDAT_ID_APPLRPT_BOOM, LAYOUT(FDAT_APPLRPT_BOOM, kBoom)},
    {FDAT_ID_PRODCHAIN, LAYOUT(FDAT_PRODCHAIN, kProductChain)},
    {FDAT_ID_JOBDATA_WEATHERDATA, LAYOUT(FDAT_JOBDATA_WEATHERDATA, kWeatherStation)},
    {FDAT_ID_APPLRPT_BOOMOFFSET, LAYOUT(FDAT_APPLRPT_BOOMOFFSET, kBoomOffset)},
};

// These stay in the order 1, 2, 3, because OpeningLayout finds them by position.
constexpr RecordLayout kOpening[] = {
    LAYOUT(FDAT_INIT_HEADER, kInitHeader),
    LAYOUT(FDAT_INIT_PROGRAM, kInitProgram),
    LAYOUT(FDAT_INIT_INFO, kInitInfo),
};

#undef FIELD
#undef FIELD_IN
#undef ARRAY
#undef BITS
#undef LAYOUT

// Every identifier with a layout is below 128, and every payload fits the
// buffer of the decoder.
constexpr int kIds = 128;

// Evaluated during compilation by the static_assert below. An identifier of 128 or more would
// write past the array in ById, and a layout above kLargestLayout would overrun the decoder's byte
// buffer.
constexpr bool FitsTheTable() {
  for (const RecordFields& r : kRecords) {
    if (r.id < 0 || r.id >= kIds || r.layout.size > kLargestLayout) return false;
  }
  return true;
}
static_assert(FitsTheTable());

std::array<const RecordLayout*, kIds> ById() {
  // The braces set the entries to null, which is what an identifier without a row keeps. The
  // stored pointers lead into kRecords and stay valid for the whole run.
  std::array<const RecordLayout*, kIds> byId{};
  for (const RecordFields& r : kRecords) byId[static_cast<std::size_t>(r.id)] = &r.layout;
  return byId;
}

}  // namespace

const RecordLayout* LayoutOf(int id) {
  // Built on the first call and then reused. The range test comes before the indexing, so negative
  // results and identifiers above 127 give null.
  static const std::array<const RecordLayout*, kIds> byId = ById();
  return id >= 0 && id < kIds ? byId[static_cast<std::size_t>(id)] : nullptr;
}

// The argument must be 1, 2 or 3; 1 picks the first entry.
const RecordLayout& OpeningLayout(int which) { return kOpening[which - 1]; }

}  // namespace fdatdump
