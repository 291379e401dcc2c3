#pragma once
// Unit formatting strings: small formatter objects that turn a value in base
// units (radians, seconds, metres per second, metres) into display text in the
// unit and style of their settings, and read such text back into base units.
//
// All texts are 8-bit Windows-1252; the degree sign is the byte 0xB0.
//
// Common rules of every formatter:
//   ToString(value, buffer, size) writes at most size - 1 characters and always
//     terminates the buffer; nothing happens for a null buffer or a size
//     below 1.
//   FromString(text, length) reads at most `length` characters (or up to the
//     terminator); a null text or a length of 0 or less gives 0. Text without
//     a recognisable unit is read in base units.
//   ReadConfig / WriteConfig are not virtual; the formatters that do not keep
//     settings report the Critical error "Feature Not Implemented" (which ends
//     the program).

class KFX_ConfigFile;

// Degree sign of the 8-bit texts.
constexpr char KFX_DegreeSign = static_cast<char>(0xB0);

// KFX_BaseString: plain numbers. ToString prints "%0*.*lf" (width, precision);
// FromString skips everything before the first decimal digit (a minus sign
// included) and converts the number from there.
class KFX_BaseString {
 public:
  KFX_BaseString() = default;
  virtual ~KFX_BaseString();

  virtual double FromString(const char* text, int length) const;
  virtual void ToString(double value, char* buffer, int size) const;

  // Not implemented: Critical "Feature Not Implemented".
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetWidth() const { return width_; }
  void SetWidth(int width) { width_ = width; }
  int GetPrecision() const { return precision_; }
  void SetPrecision(int precision) { precision_ = precision; }

 protected:
  int width_ = 0;
  int precision_ = 3;
};

// KFX_AngleString: angles in radians as decimal degrees (units 0), degrees and
// decimal minutes (units 1) or degrees, minutes and seconds (units 2). The
// type makes it a plain angle (0), a latitude (1: N/S, two-digit degrees) or
// a longitude (2: E/W, three-digit degrees). ToString folds the value into
// [-180, 180) degrees first. FromString understands degree, minute and second
// signs; S, W or '-' anywhere make the result negative.
class KFX_AngleString : public KFX_BaseString {
 public:
  // A plain angle in decimal degrees, precision 1, with unit signs.
  KFX_AngleString();
  ~KFX_AngleString() override;

  double FromString(const char* text, int length) const override;
  void ToString(double value, char* buffer, int size) const override;

  // Type 1 or 2: degrees, minutes and seconds of a latitude or longitude; any
  // other type: a plain angle in decimal degrees. Always precision 1 and unit
  // signs on.
  void SetType(int type);

  // Reads <prefix>.AngleString.Units, .Type, .Precision, .AddUnits and
  // .AddSpaces; a missing key gets the current value written. A precision
  // above 100 is held at 100. Nothing for a null prefix or store.
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  // Not implemented: Critical "Feature Not Implemented".
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetUnits() const { return units_; }
  void SetUnits(int units) { units_ = units; }
  int GetType() const { return type_; }
  bool GetAddUnits() const { return addUnits_; }
  void SetAddUnits(bool on) { addUnits_ = on; }
  bool GetAddSpaces() const { return addSpaces_; }
  void SetAddSpaces(bool on) { addSpaces_ = on; }

 private:
  int units_ = 0;
  int type_ = 0;
  bool addUnits_ = true;
  bool addSpaces_ = false;
};

// KFX_TimeString: seconds as hours:minutes:seconds (units 0), hours:decimal
// minutes (1), seconds (2), minutes (3) or hours (4). Units 0 and 1 round to
// the half second before splitting. Precision defaults to 0. FromString is the
// plain number reader of the base.
class KFX_TimeString : public KFX_BaseString {
 public:
  KFX_TimeString();
  ~KFX_TimeString() override;

  void ToString(double value, char* buffer, int size) const override;

  // Not implemented: Critical "Feature Not Implemented".
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetUnits() const { return units_; }
  void SetUnits(int units) { units_ = units; }
  bool GetAddUnits() const { return addUnits_; }
  void SetAddUnits(bool on) { addUnits_ = on; }

 private:
  int units_ = 0;
  bool addUnits_ = true;
};

// KFX_SpeedString: metres per second as miles per hour (units 1), kilometres
// per hour (2) or knots (any other), printed "%04.1lf" with " MPH", " KPH" or
// " Knots". FromString reads the first number and a unit name that ends the
// text (MPH, KPH, KNOTS, any letter case); without one, metres per second.
class KFX_SpeedString : public KFX_BaseString {
 public:
  KFX_SpeedString() = default;
  ~KFX_SpeedString() override;

  double FromString(const char* text, int length) const override;
  void ToString(double value, char* buffer, int size) const override;

  // Not implemented: Critical "Feature Not Implemented".
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetUnits() const { return units_; }
  void SetUnits(int units) { units_ = units; }
  bool GetAddUnits() const { return addUnits_; }
  void SetAddUnits(bool on) { addUnits_ = on; }

 private:
  int units_ = 0;
  bool addUnits_ = true;
};

// KFX_DistanceString: metres in a unit of the distance table: units 0 and 1
// pick metres/kilometres/centimetres or feet/miles/inches by the process-wide
// thresholds, units 2 to 7 a fixed unit. Printed "%05.1lf" with no unit name
// (add-units mode 0), the short name (mode 2) or the long name (any other).
// FromString reads the first number and a unit name that ends the text;
// without one, metres.
class KFX_DistanceString : public KFX_BaseString {
 public:
  KFX_DistanceString() = default;
  ~KFX_DistanceString() override;

  double FromString(const char* text, int length) const override;
  void ToString(double value, char* buffer, int size) const override;

  // Settings <prefix>.DistanceString.Units, .AddUnitsMode and the thresholds
  // .MetricThreshold0..2 and .EnglishThreshold0..2. Reading replaces the
  // thresholds of every distance formatter of the process. Nothing for a
  // null prefix or store.
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetUnits() const { return units_; }
  void SetUnits(int units) { units_ = units; }
  int GetAddUnitsMode() const { return addUnitsMode_; }
  void SetAddUnitsMode(int mode) { addUnitsMode_ = mode; }

  // The process-wide automatic thresholds in metres (row 0 to 2).
  static double MetricThreshold(int row);
  static double EnglishThreshold(int row);
  static void SetMetricThreshold(int row, double metres);
  static void SetEnglishThreshold(int row, double metres);

 private:
  int UnitFor(double metres) const;

  int units_ = 0;
  int addUnitsMode_ = 1;
};

// KFX_DateString: not a value formatter. Format prints day/month/year style
// numbers: units 1 first and second, 2 days (first), 3 months (second),
// 4 years, any other first, second and the year's last two digits; "DATE:"
// and unit words only with add units. The first and second numbers are taken
// as 8-bit values.
class KFX_DateString {
 public:
  KFX_DateString() = default;

  void Format(int first, int second, int year, char* buffer, int size) const;

  // Not implemented: Critical "Feature Not Implemented".
  void ReadConfig(const char* prefix, KFX_ConfigFile* config);
  void WriteConfig(const char* prefix, KFX_ConfigFile* config);

  int GetUnits() const { return units_; }
  void SetUnits(int units) { units_ = units; }
  bool GetAddUnits() const { return addUnits_; }
  void SetAddUnits(bool on) { addUnits_ = on; }

 private:
  int units_ = 0;
  bool addUnits_ = false;
};

// The default formats of the program services: a plain angle, a latitude and
// a longitude format (degrees, minutes, seconds), and date, distance, speed
// (miles per hour) and time formats with their built-in settings. Only the
// three angle formats read settings, under ProgramServices.Angle,
// ProgramServices.Latitude and ProgramServices.Longitude.
class KFX_DefaultFormats {
 public:
  KFX_DefaultFormats();

  void ReadConfig(KFX_ConfigFile& config);

  KFX_AngleString angle;
  KFX_AngleString latitude;
  KFX_AngleString longitude;
  KFX_DateString date;
  KFX_DistanceString distance;
  KFX_SpeedString speed;
  KFX_TimeString time;
};
