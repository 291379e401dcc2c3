// FdatViewer: the program users run. The usage message and the shapefile and
// XML exports run here, without the desktop libraries (Qt Core only, for the
// profile), which take longer to load than a small export takes, when the
// user's profile holds the layout and units they read. Everything else (the desktop window, the
// PDF, and the first run, which writes the profile) is the desktop
// program's: it takes over this process with the same arguments.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/language_library.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_user_profile.h"

namespace {

int RunHere(const ProgramRequest& request, KFX_QtUserProfile& profile) {
  // The language library the settings name, for the usage message and the
  // exports' messages.
  CLanguageScope language;
  // The run leaves the profile as it found it: what it sets stays in
  // memory.
  return RunCommandLineProgram(request, profile, CommandLineHooks());
}

int StartDesktopProgram(char** argv) {
  const std::string program = KFX_ExecutablePath();
  const std::string desktop =
      KFX_DesktopProgramPathFor(program.empty() ? std::string(kfx_identity::kApplication) : program);
  ::execv(desktop.c_str(), argv);
  const int error = errno;
  std::fprintf(stderr, "FdatViewer: the desktop program %s could not be started: %s\n", desktop.c_str(),
               std::strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramRequest request = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // A write beyond the file size limit fails with EFBIG and is reported like
  // any other failed write, instead of ending the program on the spot.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!request.NeedsDesktop()) {
    using namespace kfx_identity;
    KFX_QtUserProfile profile(/*keepInMemory=*/true);
    if (profile.Holds(kLayoutSection, kDefaultEntry) && profile.HoldsInt(kUnitsSection, kDefaultEntry))
      return RunHere(request, profile);
  }
  return StartDesktopProgram(argv);
}
