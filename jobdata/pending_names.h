/*
 * String identifiers, and factors that convert the named units to radians, metres, square metres
 * and metres per second.
 */
#pragma once
// Temporary until the shared headers exist.
constexpr int IDS_ERROR = 61450;
constexpr int IDS_NO_GPS_FOR_COVERAGE_MAP = 61451;
constexpr int IDS_AREA_HECTARES = 61459;
constexpr int IDS_AREA_ACRES = 61460;
constexpr int IDS_PRODUCT_NUMBER = 61461;
constexpr int IDS_TARGET_MIN = 61537;
constexpr int IDS_TARGET = 61631;
constexpr int IDS_CHAINED_PRODUCTS = 61674;
// Multiply to reach the SI unit, divide to leave it: 20000 square metres / 10000 is 2 hectares.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSquareMetresPerAcre = 4046.8564224;
constexpr double kSquareMetresPerHectare = 10000.0;
constexpr double kMetresPerSecondPerKph = 0.2777778;
constexpr double kMetresPerSecondPerMph = 0.44704;
constexpr double kMetresPerFoot = 0.3048;
