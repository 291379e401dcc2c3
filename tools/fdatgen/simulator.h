#pragma once
// Job log simulator: writes a realistic job log (.fdat) from a seed.
//
// The simulated day: a sprayer works one field (a rectangle or a gently
// skewed quadrilateral around the chosen latitude and longitude) in
// serpentine passes with headland turns. Its sections switch off when they
// enter the headland and on again when they come back into the worked area;
// each product's rate controller follows a target (with variable-rate zones)
// and drifts low and high now and then. The log also holds the job report
// records (customer, operator, field, products with tank mixes, thresholds
// and colours), scouting objects with the field boundary, pauses, crop
// sensor readings and weather station data.
//
// The output depends only on the options: the random numbers come from the
// raw output of std::mt19937_64 through this program's own conversions, so a
// seed gives the same bytes on every machine.
//
//   fdatgen::SimulatorOptions options;
//   options.output = "day.fdat";
//   options.records = 100000;
//   std::string error;
//   if (!fdatgen::WriteJobLog(options, &error)) ...

#include <cstdint>
#include <string>

namespace fdatgen {

enum class Damage { None, Garbage, Cut, Both };

struct SimulatorOptions {
  uint64_t seed = 1;
  std::string output;            // required
  int products = 2;              // product channels of the console, 1..5
  int booms = 6;                 // sections, 1..16
  int64_t records = 0;           // total records, opening records included; 0: run for `duration`
  double duration = 0;           // seconds of work; 0 together with records 0: kDefaultDuration
  int hz = 5;                    // GPS fixes a second, 1..10
  std::string formatVersion = "0.2";
  std::string programVersion = "3.10";
  bool oldLengths = false;       // field info 520, misc 312 or 320, product 1808, scouting header 56
  bool chain = false;            // the last 2 or 3 channels apply one product together
  bool scouting = true;
  bool pauses = true;
  Damage damage = Damage::None;
  int damageCount = 1;           // garbage runs inserted
  double latitude = 42.0250;     // degrees, centre of the field
  double longitude = -93.6180;
  bool verbose = false;           // fdatgen prints a summary line

  static constexpr double kDefaultDuration = 1800;
};

struct SimulatorSummary {
  int64_t records = 0;  // records in the file (opening records included), before damage
  int64_t fixes = 0;
  double seconds = 0;   // simulated time from the first to the last fix
  int productCount = 0; // products of the job close record
};

// Empty when the options can be used, otherwise the reason.
std::string CheckOptions(const SimulatorOptions& options);

// Writes the job log named by options.output. False with `error` set when the
// options are not usable or the file cannot be written.
bool WriteJobLog(const SimulatorOptions& options, std::string* error, SimulatorSummary* summary = nullptr);

enum class ParseResult { Run, Help, Error };
// Reads the command line of fdatgen (argv[0] is the program name). On Error
// `error` holds the message.
ParseResult ParseArguments(int argc, const char* const* argv, SimulatorOptions& options, std::string& error);
const char* UsageText();

}  // namespace fdatgen
