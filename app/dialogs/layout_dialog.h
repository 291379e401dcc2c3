#pragma once
// CLayoutDialog: Options > Layout. The layout template that documents opened
// from now on are laid out with: a path typed in or chosen with Browse.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
namespace fdat_dialogs {
class HelpButton;
}

class CLayoutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CLayoutDialog(QWidget* parent = nullptr);
  ~CLayoutDialog() override;

  // The path in the edit, in the file system's encoding.
  void SetPath(const std::string& path);
  std::string GetPath() const;

  // Shows the file-open dialog "Browse for Layout" for a layout template
  // (*.flyx, or all files) that must exist, starting at the path in the
  // edit; a file chosen there replaces the path.
  void Browse();
  // What the Help button does; without a handler it is disabled.
  void SetHelpHandler(std::function<void()> handler);

  QLineEdit* PathEdit() const { return path_; }
  QPushButton* BrowseButton() const { return browse_; }
  QPushButton* HelpButton() const;

 private:
  QLineEdit* path_;
  QPushButton* browse_;
  std::unique_ptr<fdat_dialogs::HelpButton> help_;
};

// Shows the layout dialog preset with `path`. On OK, `path` takes the path in
// the edit (as typed: the caller finds the file, loads it into the master
// report and keeps it as the default layout only when that succeeds) and the
// result is true; Cancel leaves it alone. `help`, when given, is what the
// Help button does.
bool ShowLayoutDialog(QWidget* parent, std::string& path, std::function<void()> help = {});
