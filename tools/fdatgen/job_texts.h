/*
 * Fixed tables that the planning, report and scouting-independent text fields draw from. Most are
 * read through Random::Pick, which takes the entry count from the array's type, so they can grow
 * without other edits. The mix names, ingredients and single products are indexed in PlanProducts
 * with counts written out there, and those must change together with the tables. Being inline, the
 * tables can be included by several sources.
 */
#pragma once
// The names, places, products and notes the simulated job logs pick from.

namespace fdatgen::sim {

inline const char* const kFieldNames[] = {"North 80", "Home Quarter", "River Bottom", "South Forty", "Creek Field",
                                   "West Half", "Schoolhouse", "Big Timber", "Airport Field", "East Hill"};
inline const char* const kCounties[] = {"Story", "Boone", "Hamilton", "Marshall", "Polk", "Hardin", "Greene", "Webster"};
inline const char* const kTownships[] = {"Washington", "Franklin", "Lincoln", "Grant", "Union", "Jackson", "Milford"};
inline const char* const kCustomers[] = {"Prairie View Farms", "Hendricks Family Farm", "Skunk River Grain LLC",
                                  "Ostrander Brothers", "Twin Oaks Acres", "Lindqvist Land & Cattle"};
// Joined with a separately drawn entry of kTowns by a line break, so any street can appear with
// any town.
inline const char* const kStreets[] = {"1820 270th St", "5512 Lincoln Hwy", "3307 Y Ave", "980 R38", "12456 510th Ave"};
inline const char* const kTowns[] = {"Ames, IA 50010", "Nevada, IA 50201", "Boone, IA 50036", "Story City, IA 50248",
                              "Gilbert, IA 50105"};
inline const char* const kOperators[] = {"Dale Hendricks", "Maria Ostrander", "Tom Lindqvist", "Kyle Brandt",
                                  "Jenna Vos", "Luis Herrera"};
inline const char* const kApplicationTypes[] = {"Broadcast pre-emergence", "Post-emergence", "Burndown",
                                         "Sidedress nitrogen", "Fungicide pass"};
inline const char* const kSoilConditions[] = {"Firm, light residue", "Dry", "Moist, firm", "Heavy residue",
                                       "Slightly wet in low spots"};
inline const char* const kMoisture[] = {"Low", "Moderate", "Adequate", "High"};
// The report's wind text is drawn on its own and is not derived from the degrees the weather
// station records.
inline const char* const kWindDirections[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
inline const char* const kTips[] = {"11004 flat fan", "11005 air induction", "8003 twin fan", "11006 turbo flood",
                             "11003 flat fan"};
inline const char* const kNotes[] = {"Boom height 20 in. Agitation on.", "Applied ahead of forecast rain.",
                              "Skipped waterway on east side.", "Rinsed tank before loading.",
                              "Buffer 50 ft along creek."};
// Drawn anew for each ingredient, so one mix can list several manufacturers.
inline const char* const kManufacturers[] = {"Prairie Agri Products", "Heartland Crop Science", "Midwest Chem Supply",
                                      "Great Plains Ag", "Northfield Agronomics"};
inline const char* const kWeeds[] = {"Waterhemp, giant ragweed", "Marestail", "Lambsquarters, foxtail",
                              "Velvetleaf, cocklebur", "Palmer amaranth", "Foxtail, barnyardgrass"};

// The ratio is only text for the record; a mix's application rate is drawn separately and does not
// follow from it.
struct Chemical {
  const char* name;
  const char* ratio;
};
// PlanProducts wraps its index at 10, so a shorter table would be read past its end and added
// entries would not be reached.
inline const Chemical kIngredients[] = {{"Glyphosate 5.5", "32 oz/ac"},    {"2,4-D LV6", "1 pt/ac"},
                                 {"Atrazine 4L", "1 qt/ac"},        {"S-Metolachlor", "1.33 pt/ac"},
                                 {"Mesotrione", "3 oz/ac"},         {"Dicamba DGA", "16 oz/ac"},
                                 {"Ammonium sulfate", "17 lb/100 gal"}, {"Crop oil concentrate", "1% v/v"},
                                 {"Glufosinate 2.34", "32 oz/ac"},  {"Acetochlor", "2.5 pt/ac"}};
// Indexed with a literal 4 in PlanProducts.
inline const char* const kMixNames[] = {"Burndown mix", "Pre-emerge mix", "Post mix", "Residual mix"};
struct SingleProduct {
  const char* name;
  const char* pests;
  double rate;  // gallons per acre
};
// Indexed with a literal 5 in PlanProducts. Unlike for a mix, the rate here becomes the product's
// base rate directly.
inline const SingleProduct kSingles[] = {{"UAN 28%", "", 25},
                                  {"Azoxystrobin 2SC", "Gray leaf spot", 15},
                                  {"Bifenthrin 2EC", "Corn rootworm beetles", 12},
                                  {"10-34-0 starter", "", 18},
                                  {"Glyphosate 5.5", "Waterhemp, marestail", 15}};

}  // namespace fdatgen::sim
