#pragma once
// KFX_Error: the program's error record. A failing operation builds one with
// its own name, a severity, the reporting module and source line and a
// printf-style description, then calls Report(), which hands it to the
// installed error sink. The program services install theirs while they
// exist and decide by severity whether to show, log or end the program.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

enum KFX_ErrorSeverity {
  Informative = 1,
  UserInformative = 2,
  NonCritical = 3,
  Critical = 4,
};

class KFX_Error {
 public:
  // `name` and `module` must outlive the record (string literals).
  // With no format the description is absent. The description is formatted
  // into at most 1023 characters.
  KFX_Error(const char* name, int severity, const char* module, int line)
      : name_(name), module_(module), severity_(severity), line_(line) {}
  KFX_Error(const char* name, int severity, const char* module, int line, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  KFX_Error(const KFX_Error&) = default;
  KFX_Error& operator=(const KFX_Error&) = default;
  virtual ~KFX_Error() = default;

  // Hands this record to the installed error sink; with none installed its
  // text goes to standard error.
  void Report() const;

  // Writes the readable text: four lines, each ended by CR LF (severity and
  // name, module, line, description). A piece that does not fit whole into
  // `capacity` (terminator included) is left out and the next is still tried.
  void FormatText(char* buffer, std::size_t capacity) const;

  const char* Name() const { return name_ ? name_ : ""; }
  const char* Module() const { return module_ ? module_ : ""; }
  int Severity() const { return severity_; }
  int Line() const { return line_; }
  bool HasDescription() const { return description_.has_value(); }
  const char* Description() const { return description_ ? description_->c_str() : ""; }

 private:
  const char* name_;
  const char* module_;
  int severity_;
  int line_;
  std::optional<std::string> description_;
};

// Receives every reported error; it may be called from any thread.
using KFX_ErrorSink = std::function<void(const KFX_Error& error)>;

// Installs the error sink (empty: none). Returns the previous one, which the
// caller restores when its sink goes.
KFX_ErrorSink KFX_SetErrorSink(KFX_ErrorSink sink);
