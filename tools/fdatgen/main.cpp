// fdatgen: writes a simulated job log; see simulator.h.
#include <cstdio>
#include <string>

#include "tools/fdatgen/simulator.h"

int main(int argc, char** argv) {
  fdatgen::SimulatorOptions options;
  std::string error;
  // Exit status 2 means bad usage and 1 a log that could not be written.
  switch (fdatgen::ParseArguments(argc, argv, options, error)) {
    case fdatgen::ParseResult::Help:
      std::fputs(fdatgen::UsageText(), stdout);
      return 0;
    case fdatgen::ParseResult::Error:
      // No newline follows the usage text because it ends with its own.
      std::fprintf(stderr, "fdatgen: %s\n%s", error.c_str(), fdatgen::UsageText());
      return 2;
    case fdatgen::ParseResult::Run:
      break;
  }
  fdatgen::SimulatorSummary summary;
  if (!fdatgen::WriteJobLog(options, &error, &summary)) {
    std::fprintf(stderr, "fdatgen: %s\n", error.c_str());
    return 1;
  }
  // The summary is filled in only when WriteJobLog succeeds, so it is read after that check. The
  // line goes to stderr, apart from the log itself.
  if (options.verbose) {
    std::fprintf(stderr, "fdatgen: %s: %lld records, %lld fixes, %.0f s, %d products\n", options.output.c_str(),
                 static_cast<long long>(summary.records), static_cast<long long>(summary.fixes), summary.seconds,
                 summary.productCount);
  }
  return 0;
}
