#pragma once
// CAboutDlg: the About box, with the program's name and version.

#include <QDialog>
#include <QString>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  // The version line: "Version:  major.minor.patch".
  static QString VersionText();
};
