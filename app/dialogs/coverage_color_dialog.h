#pragma once
// CCoverageColorDialog: Options > Coverage Map Colors. The colours of the
// high, on-target and low rate classes of the coverage maps, each chosen
// with the colour chooser, and whether they always override the colours
// that the job log carries.

#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <cstdint>

#include "jobdata/job_settings.h"

class QCheckBox;
class CFdatViewerDoc;

// A button showing a colour: its face is filled with the colour.
class CColorButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CColorButton(QWidget* parent = nullptr);
  void SetColor(const QColor& color);
  QColor Color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

class CCoverageColorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CCoverageColorDialog(QWidget* parent = nullptr);

  // Colours as the program keeps them, 0x00BBGGRR.
  void SetColors(const CoverageColors& colors);
  CoverageColors GetColors() const { return colors_; }
  void SetOverride(bool on);
  bool GetOverride() const;

  // Opens the colour chooser for one class, preset with its colour; a colour
  // chosen there replaces it, Cancel leaves it as it was.
  void ChooseHigh();
  void ChooseOk();
  void ChooseLow();

  CColorButton* HighButton() const { return high_; }
  CColorButton* OkButton() const { return ok_; }
  CColorButton* LowButton() const { return low_; }
  QCheckBox* OverrideBox() const { return override_; }

 private:
  void Choose(uint32_t& color, CColorButton* button, const QString& title);
  void ShowColors();

  CoverageColors colors_;
  CColorButton* high_;
  CColorButton* ok_;
  CColorButton* low_;
  QCheckBox* override_;
};

// 0x00BBGGRR to a colour and back.
QColor ColorFromValue(uint32_t value);
uint32_t ValueFromColor(const QColor& color);

// Shows the dialog preset with `colors` and `override`; on OK both take the
// dialog's values and the result is true. Cancel leaves them alone.
bool ShowCoverageColorDialog(QWidget* parent, CoverageColors& colors, bool& override);

// The Coverage Map Colors command: the dialog preset with the document's
// override flag and colours; on OK they go to the document, which passes
// them on to the master report, so documents opened later use them too.
// Without a document the dialog shows the master report's values and OK
// gives them to the master report. The settings store is written when the
// program ends. True on OK (the caller repaints).
bool EditCoverageColors(QWidget* parent, CFdatViewerDoc* document);
