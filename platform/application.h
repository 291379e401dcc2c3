#pragma once
// What the program services need to know of the application object that
// hosts them: its name, whether its main window exists, and the command line.

#include <string>

class KFX_Application {
 public:
  virtual ~KFX_Application() = default;
  virtual std::string Name() const = 0;
  // The main window, or nullptr while there is none. Opaque to the engine;
  // timers post their messages to it.
  virtual void* MainWindow() const = 0;
  // The command-line arguments after the program name, joined by blanks.
  virtual std::string CommandLine() const = 0;
};

// An application object for command-line programs and tests: it has no real
// window, but counts as having one so that the program services can start.
class KFX_ConsoleApplication final : public KFX_Application {
 public:
  KFX_ConsoleApplication(std::string name, std::string commandLine)
      : name_(std::move(name)), commandLine_(std::move(commandLine)) {}
  std::string Name() const override { return name_; }
  void* MainWindow() const override { return const_cast<KFX_ConsoleApplication*>(this); }
  std::string CommandLine() const override { return commandLine_; }

 private:
  std::string name_;
  std::string commandLine_;
};
