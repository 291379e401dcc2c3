#pragma once
// KFX_ConfigFile: the settings store. Named values in one plain-text file of
// "key=value" lines (8-bit text, CR LF line ends, sorted case-insensitively
// after every write). Keys match without regard to case, and only at the
// start of a line ("DebugMode" never finds "ProgramServices.DebugMode=").
// There is no cache: every read loads the file and every write rewrites it
// (unless the file already holds exactly the result), so several stores on
// the same file always see each other's latest values.
//
// Typed reads take a default and a write-default flag: a missing key yields
// the default, which is then written when the flag is set, so the file
// documents itself after the first run. A default is only added: when
// another program wrote the key in the meantime, its value stands and is
// the one returned.
//
// Failures are silent, as befits settings: a file that cannot be read gives
// the defaults, a write that cannot be completed returns false and leaves the
// previous file untouched (it is replaced by rename, never rewritten in place).
// Each write reads, changes and renames under an exclusive lock on
// "<file>.lock", so programs writing the file at once lose no key. A file
// that is not text (a zero byte, a control character) is kept aside as
// "<file>.damaged-<date>" and the settings start again from the defaults;
// TakeDamagedCopyPath tells the program so that it can say it.

#include <cstdint>
#include <string>

class KFX_ConfigFile {
 public:
  // Largest settings file read; a larger one is treated as unreadable.
  static constexpr std::size_t kMaxFileSize = 1024 * 1024;

  // Names the file beside the running program (its path with the extension
  // replaced by ".ini"); when that folder is not writable, the file of the
  // same name in $XDG_CONFIG_HOME/Talvo/. Touches no file.
  KFX_ConfigFile();
  virtual ~KFX_ConfigFile() = default;

  void SetFileName(const char* path);
  const std::string& GetFileName() const { return fileName_; }

  std::string GetString(const char* key, const char* defaultValue, bool writeDefault);
  int GetInt(const char* key, int defaultValue, bool writeDefault);
  bool GetBool(const char* key, bool defaultValue, bool writeDefault);
  double GetDouble(const char* key, double defaultValue, bool writeDefault);
  // Colour as 0x00BBGGRR, stored as "r,g,b". Never writes the default.
  uint32_t GetColor(const char* key, uint32_t defaultValue);

  // Writing an empty text removes an existing key (a missing key is added
  // with an empty value).
  bool SetString(const char* key, const char* value);
  bool SetInt(const char* key, int value);
  bool SetBool(const char* key, bool value);
  bool SetDouble(const char* key, double value);
  bool SetColor(const char* key, uint32_t value);

  // True when the file holds an entry of `key`, matched as the reads match
  // it: the whole key, at the start of a line, without regard to case.
  bool KeyExists(const char* key);

  // The name under which a damaged settings file was kept aside since the
  // last call (by any store of this process); empty when none was.
  static std::string TakeDamagedCopyPath();

  // Deletes the settings file.
  bool Remove();

 private:
  // The file's text without trailing line breaks (empty after a damaged
  // file was kept aside); `stored`, when given, receives the file's bytes as read.
  bool Load(std::string& text, std::string* stored = nullptr);
  // Writes `text` in the file's form; a file whose bytes are exactly that
  // form (`stored`) is left alone.
  bool Save(const std::string& text, const std::string* stored = nullptr);
  // Sets `key` to `value` under the file's lock; with `onlyIfMissing`, a key
  // the file holds by then keeps its value. `now`, when given, receives the
  // value the file holds afterwards.
  bool Change(const char* key, const char* value, bool onlyIfMissing, std::string* now);
  // Writes a missing key's default unless another program wrote the key
  // meanwhile; `value` then becomes the value that stands. False when the
  // file could not be written.
  bool WriteDefault(const char* key, std::string& value);

  std::string fileName_;
  bool createFolder_ = false;  // the per-user fallback folder may not exist yet
};

// The running program's folder (ending in '/') when it is writable, else
// $XDG_CONFIG_HOME/Talvo/ (created by whoever first writes there).
std::string KFX_WritableProgramFolder();

// Path of a per-program file with the given extension (".ini", ".log"): beside
// the running program when its folder is writable, else in
// $XDG_CONFIG_HOME/Talvo/ under the program's name.
std::string KFX_ProgramFilePath(const char* extension);
