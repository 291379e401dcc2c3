#pragma once
// KFX_Status: what an operation of the engine did, returned instead of shown.
// A status that is not ok carries the number of the string table text that
// tells the user why, and the texts that go into that text's %s conversions,
// in order (a file name, the system's reason). The engine never shows a
// status: the program that called it does (app/: a message box in the
// window, standard error on the command line), in the current language.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KFX_Status {
 public:
  enum class Code : uint8_t {
    kOk,
    // The job holds nothing this operation can use (no valid GPS positions
    // for an export or a coverage map); nothing was written.
    kNoGpsData,
    // A file could not be read, created or written; what was there before is
    // as it was.
    kIoError,
    // Memory ran out; nothing was written.
    kNoMemory,
    // The input is not what the operation reads (a damaged file, a bad value).
    kInvalidInput,
  };

  // Ok.
  KFX_Status() = default;
  KFX_Status(Code code, uint32_t messageId, std::vector<std::string> args = {})
      : code_(code), messageId_(messageId), args_(std::move(args)) {}

  static KFX_Status Ok() { return KFX_Status(); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // The string table number of the message; 0 when there is none (ok).
  uint32_t MessageId() const { return messageId_; }
  const std::vector<std::string>& Args() const { return args_; }

  // The message in the current language: the string table's text with the
  // arguments in place of its %s conversions, one after the other ("%%" is
  // a percent sign). A conversion without an argument reads as nothing;
  // arguments beyond the conversions are left out. "" for ok.
  std::string Message() const;

 private:
  Code code_ = Code::kOk;
  uint32_t messageId_ = 0;
  std::vector<std::string> args_;
};

// The same substitution on any text: `text`'s %s conversions replaced by
// `args` in order.
std::string KFX_FormatMessage(const std::string& text, const std::vector<std::string>& args);
