#pragma once
// CProductCount: the "New Report" dialog of File > New. A new report has no
// job log; it previews the default layout with as many product sections as
// the user asks for here, 1 to FDAT_MAX_PRODUCTS (the most a job log can
// hold). The field takes digits only and OK is enabled only while it holds
// such a count.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
namespace fdat_dialogs {
class HelpButton;
}

class CProductCount : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDefaultCount = 1;
  static int MaxCount();

  explicit CProductCount(QWidget* parent = nullptr);
  ~CProductCount() override;

  void SetCountText(const std::string& text);
  std::string GetCountText() const;
  // The count entered; kDefaultCount when the field holds no count from 1 to
  // MaxCount().
  int Count() const;
  // What the Help button does; without a handler it is disabled.
  void SetHelpHandler(std::function<void()> handler);

  QLineEdit* CountEdit() const { return count_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* HelpButton() const;

  void accept() override;

 private:
  void UpdateOk();

  QLineEdit* count_;
  QPushButton* ok_;
  std::unique_ptr<fdat_dialogs::HelpButton> help_;
};

// Shows the dialog with the count "1". On OK, `count` takes the count entered
// and the result is true; when the user cancels (Escape or the window's close
// button) `count` is left alone and the new report keeps the layout's single
// product section. `help`, when given, is what the Help button does.
bool AskProductCount(QWidget* parent, int& count, std::function<void()> help = {});
