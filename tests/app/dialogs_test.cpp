// The option dialogs driven through their widgets on Qt's offscreen platform:
// what each shows when it opens, the limits and enable rules of its controls,
// what OK hands back or stores, and that Cancel changes nothing.
//
// With FDAT_DIALOG_PICTURES set to a folder, each dialog is also saved there
// as a PNG, as the user sees it.

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/coverage_color_dialog.h"
#include "app/dialogs/export_settings_dialog.h"
#include "app/dialogs/export_weather_dialog.h"
#include "app/dialogs/layout_dialog.h"
#include "app/dialogs/product_count_dialog.h"
#include "app/dialogs/units_dialog.h"
#include "app/fdat_viewer_doc.h"
#include "app/master_report.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "export/coverage_map_shapefile.h"
#include "platform/recording_surface.h"
#include "report/layout_loader.h"
#include "tests/support/widget_driving.h"

namespace {

// FDAT_SOURCE_DIR has to be a quoted string literal, because the path is formed by joining two
// adjacent literals. The same file serves twice: initTestCase loads it into the master report, and
// the layout dialog test uses it as the path it starts from.
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";

using fdattest::g_missedDialog;
using fdattest::OnModal;

// The search goes through all descendants and gives null when there is no button box. The helpers
// below use the result directly, so they are for dialogs that have one.
QDialogButtonBox* Buttons(QWidget* dialog) { return dialog->findChild<QDialogButtonBox*>(); }
// Gives null when the box has no such standard button; productCountField uses this to show that
// there is no Cancel.
QPushButton* Button(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  return Buttons(dialog)->button(which);
}
// With no position given the click lands in the middle of the button. It travels through the
// button's own mouse handling instead of calling accept(), so the enabled state and the
// connections of the button are tested too.
void ClickOk(QWidget* dialog) { QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton); }
void ClickCancel(QWidget* dialog) { QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton); }

// Clicks a check box or radio button where the user does: on its indicator.
void ClickBox(QAbstractButton* box) {
  // The style works out the indicator's place from the widget's rectangle, state and font, so the
  // option must be filled from this very box first.
  QStyleOptionButton option;
  option.initFrom(box);
  const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
  const QRect indicator = box->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
  // The position matters: the middle of the widget, where mouseClick aims by default, can lie
  // beyond the indicator and text when the layout stretches the box, and a click there would not
  // toggle it.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// A file that cannot be opened gives a marker instead of empty bytes. That way "never written" and
// "written but empty" differ, and two calls compare equal when the file was absent both times.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The colour in the middle of a widget as drawn.
QColor CentreColour(QWidget* widget) {
  // grab() renders the widget itself, so this also works for a dialog that was never shown. The
  // middle is taken from the image's size, which can be larger than the widget's on a scaled
  // display.
  const QImage image = widget->grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Saves a picture of `dialog` when pictures are asked for.
void Picture(QDialog* dialog, const char* name) {
  const QByteArray folder = qgetenv("FDAT_DIALOG_PICTURES");
  if (folder.isEmpty()) return;
  // Several callers pass a dialog that was never shown, so it has to be brought to its proper size
  // before it is drawn.
  dialog->adjustSize();
  dialog->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

// The master report's settings, put back as they were when a test ends.
struct MasterSettings {
  // The values are copied when the object is created, so a test declares it before its first
  // change to the master report. QVERIFY and QCOMPARE leave the test with a plain return, so the
  // destructor restores the settings after a failed check as well.
  CoverageColors colors = TheMasterReport().GetCoverageColors();
  bool override = TheMasterReport().GetColorOverride();
  ExportOptions options = TheMasterReport().GetExportOptions();
  ~MasterSettings() {
    TheMasterReport().SetCoverageColors(colors);
    TheMasterReport().SetColorOverride(override);
    TheMasterReport().SetExportOptions(options);
  }
};

}  // namespace

// Qt Test runs the private slots: initTestCase once at the start, cleanupTestCase once at the end,
// and init and cleanup around each test. A slot named with _data supplies the rows for the test of
// the same name, and init and cleanup then run for each row. Dialogs that block are driven by
// OnModal, which is given the callback before the call that opens the dialog, since that call
// returns only when the dialog has closed.
class DialogsTest : public QObject {
  Q_OBJECT

 private:
  // Holds the settings files and the layout file the tests create, and removes them with the
  // folder when the test object is destroyed.
  QTemporaryDir dir_;
  // The current test's settings file, kept so that FileBytes can compare its contents before and
  // after a dialog.
  QString configPath_;
  std::string savedConfigName_;

  KFX_ConfigFile& Config() { return theProgramServices.GetConfigFile(); }
  // A failed QVERIFY returns from this helper only. The failure is recorded, but the calling test
  // carries on.
  void Store(const char* key, const char* value) { QVERIFY(Config().SetString(key, value)); }

 private slots:
  void initTestCase() {
    // The offscreen platform says for every fixed-size dialog that it cannot
    // pass size hints on to a window manager; it has none.
    static QtMessageHandler testLog = nullptr;
    // The previous handler is kept in a static variable because a lambda that captures nothing is
    // needed to convert to the plain function pointer Qt takes. All messages but the one filtered
    // out are passed on to it.
    testLog = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
      if (message.contains(QLatin1String("propagateSizeHints"))) return;
      testLog(type, context, message);
    });
    QVERIFY(dir_.isValid());
    // Must be read before the first init() points the configuration at a test file.
    savedConfigName_ = Config().GetFileName();
    // Loaded once and shared by all tests, so a test that changes the master report's settings
    // holds a MasterSettings to undo that.
    QVERIFY(LoadLayout(TheMasterReport(), kLayout.c_str()));
  }
  void cleanupTestCase() { Config().SetFileName(savedConfigName_.c_str()); }

  // Every test starts with an empty settings store of its own.
  void init() {
    // The counter outlives the single test, so the names run settings1.ini, settings2.ini and so
    // on, and no test or data row sees what an earlier one stored. Only the name is set here;
    // weatherSettingsCancel relies on the file not existing yet.
    static int serial = 0;
    configPath_ = dir_.filePath(QStringLiteral("settings%1.ini").arg(++serial));
    Config().SetFileName(QFile::encodeName(configPath_).constData());
    // Cleared for each test, so that a dialog missed in one test is not blamed on the next.
    g_missedDialog = false;
  }
  // A callback that never ran has checked nothing, and the test body could pass without it.
  // Checking the flag here turns that into a failure.
  void cleanup() { QVERIFY2(!g_missedDialog, "an expected dialog did not show"); }

  // The built-in string table has no texts for OK and Cancel (a language
  // library brings them): the buttons still say what they do.
  void buttonsAlwaysHaveTexts() {
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.emplace_back(new CUnitsDialog);
    dialogs.emplace_back(new CLayoutDialog);
    dialogs.emplace_back(new CCoverageColorDialog);
    dialogs.emplace_back(new CExportSettingsDialog);
    dialogs.emplace_back(new ExportWeatherDialog);
    dialogs.emplace_back(new CProductCount);
    for (const auto& dialog : dialogs) {
      const QString name = QString::fromLatin1(dialog->metaObject()->className());
      QVERIFY2(!dialog->windowTitle().isEmpty(), qPrintable(name));
      // The loop also covers buttons other than OK and Cancel, such as Help, so an empty text on
      // any button in the box fails.
      for (QAbstractButton* button : Buttons(dialog.get())->buttons())
        QVERIFY2(!button->text().isEmpty(), qPrintable(name));
      QCOMPARE(Button(dialog.get(), QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    }
  }

  void unitsSelection_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("metric");
    QTest::addColumn<int>("returned");
    QTest::newRow("metric") << 2 << true << 2;
    QTest::newRow("English") << 1 << false << 1;
    // Just 2 selects metric. For 0, 3 or -1 the English button is checked, and GetUnits returns 1
    // instead of the number that was set.
    QTest::newRow("profile default 0") << 0 << false << 1;
    QTest::newRow("unknown 3") << 3 << false << 1;
    QTest::newRow("negative") << -1 << false << 1;
  }
  void unitsSelection() {
    QFETCH(int, given);
    QFETCH(bool, metric);
    QFETCH(int, returned);
    CUnitsDialog dialog;
    dialog.SetUnits(given);
    QCOMPARE(dialog.MetricButton()->isChecked(), metric);
    QCOMPARE(dialog.EnglishButton()->isChecked(), !metric);
    QCOMPARE(dialog.GetUnits(), returned);
  }

  void unitsOkAndCancel() {
    {
      CUnitsDialog dialog;
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Unidades"));
      QCOMPARE(dialog.EnglishButton()->text(), QStringLiteral("English (US)"));
      QCOMPARE(dialog.MetricButton()->text(), QStringLiteral("Metric"));
      QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Notes"));
      Picture(&dialog, "units");
    }
    // Starts as neither unit, so the 2 checked below can only come from the click on Metric and
    // OK.
    int units = 0;
    OnModal<CUnitsDialog>([](CUnitsDialog* dialog) {
      ClickBox(dialog->MetricButton());
      ClickOk(dialog);
    });
    QVERIFY(ShowUnitsDialog(nullptr, units));
    QCOMPARE(units, 2);

    // The second opening gets units = 2 and so must show Metric. English is clicked before Cancel
    // so that there is a change to discard; units has to stay 2.
    OnModal<CUnitsDialog>([](CUnitsDialog* dialog) {
      QVERIFY(dialog->MetricButton()->isChecked());
      ClickBox(dialog->EnglishButton());
      ClickCancel(dialog);
    });
    QVERIFY(!ShowUnitsDialog(nullptr, units));
    QCOMPARE(units, 2);

    // A value that is neither comes back as English once confirmed.
    units = 0;
    OnModal<CUnitsDialog>([](CUnitsDialog* dialog) { ClickOk(dialog); });
    QVERIFY(ShowUnitsDialog(nullptr, units));
    QCOMPARE(units, 1);
  }

  void layoutPathOkCancelAndHelp() {
    const std::string folder = QFile::encodeName(dir_.path()).toStdString();
    // A path in the file system's encoding comes back byte for byte.
    const std::string accented = folder + "/Ma\xC3\xAFs.flyx";
    {
      CLayoutDialog dialog;
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Default Layout"));
      QCOMPARE(dialog.BrowseButton()->text(), QStringLiteral("Browse"));
      QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("Layout Template:"));
      // The bytes C3 AF are the UTF-8 form of U+00EF. The edit field must show that one character,
      // and GetPath must turn it back into the same two bytes.
      dialog.SetPath(accented);
      QCOMPARE(dialog.PathEdit()->text(), dir_.path() + QStringLiteral("/Ma\u00efs.flyx"));
      QCOMPARE(dialog.GetPath(), accented);
      dialog.show();
      // Without a handler there is nothing for Help to call, so the button stays disabled until
      // SetHelpHandler is given one.
      QVERIFY(!dialog.HelpButton()->isEnabled());
      int asked = 0;
      dialog.SetHelpHandler([&asked] { ++asked; });
      QVERIFY(dialog.HelpButton()->isEnabled());
      QTest::mouseClick(dialog.HelpButton(), Qt::LeftButton);
      QCOMPARE(asked, 1);
      Picture(&dialog, "layout");
    }

    std::string path = kLayout;
    OnModal<CLayoutDialog>([&](CLayoutDialog* dialog) {
      QCOMPARE(dialog->GetPath(), kLayout);
      // keyClicks inserts at the cursor, so without clearing the field first the typed name would
      // be added to the old path.
      dialog->PathEdit()->clear();
      QTest::keyClicks(dialog->PathEdit(), QStringLiteral("typed.flyx"));
      ClickCancel(dialog);
    });
    QVERIFY(!ShowLayoutDialog(nullptr, path));
    QCOMPARE(path, kLayout);

    OnModal<CLayoutDialog>([&](CLayoutDialog* dialog) {
      dialog->PathEdit()->clear();
      QTest::keyClicks(dialog->PathEdit(), QStringLiteral("typed.flyx"));
      ClickOk(dialog);
    });
    // After OK the typed text is handed back as it stands: "typed.flyx" names no existing file and
    // gets no folder put in front of it.
    QVERIFY(ShowLayoutDialog(nullptr, path));
    QCOMPARE(path, std::string("typed.flyx"));
  }

  // Browse opens in the folder of the path shown and only a file that
  // exists can be chosen; cancelling it keeps the path.
  void layoutBrowse() {
    // An empty file is enough, but it has to exist, since the chooser is in ExistingFile mode.
    // Start.flyx is never created; it only supplies the folder to open in and a text to compare
    // with.
    QFile other(dir_.filePath(QStringLiteral("Other.flyx")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    const QString start = dir_.filePath(QStringLiteral("Start.flyx"));
    CLayoutDialog dialog;
    dialog.PathEdit()->setText(start);
    dialog.show();

    OnModal<QFileDialog>([&](QFileDialog* files) {
      QCOMPARE(files->windowTitle(), QStringLiteral("Browse for Layout"));
      QCOMPARE(files->fileMode(), QFileDialog::ExistingFile);
      QCOMPARE(files->acceptMode(), QFileDialog::AcceptOpen);
      QCOMPARE(files->nameFilters().value(0), QStringLiteral("Talvo Fdat Layout Templates (*.flyx)"));
      // Both sides go through QDir so that the same folder is compared in the same written form.
      QCOMPARE(files->directory().absolutePath(), QDir(dir_.path()).absolutePath());
      files->reject();
    });
    // The click returns only after the chooser has closed, so the callback has to be in place
    // beforehand and the result can be checked on the next line.
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    QCOMPARE(dialog.PathEdit()->text(), start);

    OnModal<QFileDialog>([&](QFileDialog* files) {
      // Typed into the name box, as the user does: selectFile leaves the box
      // alone while it has the focus, which depends on when the window
      // became active.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      // The name box is an inner widget of Qt's own file dialog, found by its object name. A
      // native chooser would have no such child, and the check stops the callback before a null
      // pointer is used.
      QVERIFY(name);
      name->setText(other.fileName());
      // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
      // allowed, and as the function is virtual the file dialog's own version still runs and
      // checks the name typed.
      static_cast<QDialog*>(files)->accept();
    });
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which makes two spellings of the same file possible.
    QCOMPARE(QFileInfo(dialog.PathEdit()->text()).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
  }

  void colourValues() {
    // 0x00BBGGRR: red in the lowest byte.
    QCOMPARE(ColorFromValue(0x0000FF), QColor(255, 0, 0));
    QCOMPARE(ColorFromValue(0xFF0000), QColor(0, 0, 255));
    // Three different bytes show up any swap of channels: the lowest, 0x56, is red, 0x34 is green
    // and the highest, 0x12, is blue.
    QCOMPARE(ColorFromValue(0x123456), QColor(0x56, 0x34, 0x12));
    QCOMPARE(ValueFromColor(QColor(0x56, 0x34, 0x12)), 0x123456u);
  }

  // The buttons show the colours they hold: blue, green and red by default.
  void coverageColoursShown() {
    CCoverageColorDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Coverage Map Colors"));
    QCOMPARE(dialog.OverrideBox()->text(), QStringLiteral("Always Override"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("NOTE:"));
    const CoverageColors defaults = dialog.GetColors();
    QCOMPARE(defaults.high, 0xFF0000u);
    QCOMPARE(defaults.ok, 0x00FF00u);
    QCOMPARE(defaults.low, 0x0000FFu);
    QVERIFY(!dialog.GetOverride());
    Picture(&dialog, "coverage_colors");
    // Picture returns before resizing when no folder is set, so the layout is settled here as
    // well. The buttons then have their real size when their middle is sampled.
    dialog.adjustSize();
    QCOMPARE(CentreColour(dialog.HighButton()), QColor(0, 0, 255));
    QCOMPARE(CentreColour(dialog.OkButton()), QColor(0, 255, 0));
    QCOMPARE(CentreColour(dialog.LowButton()), QColor(255, 0, 0));

    // The values are in the order high, ok, low. 0x00FFFF has red and green full and no blue, so
    // the high button must turn yellow.
    dialog.SetColors({0x00FFFF, 0x808080, 0x000000});
    dialog.SetOverride(true);
    QVERIFY(dialog.OverrideBox()->isChecked());
    QCOMPARE(CentreColour(dialog.HighButton()), QColor(255, 255, 0));
    QCOMPARE(CentreColour(dialog.OkButton()), QColor(128, 128, 128));
    QCOMPARE(CentreColour(dialog.LowButton()), QColor(0, 0, 0));
  }

  // Each button opens the chooser preset with its own colour; a colour
  // chosen there replaces it, Cancel leaves it and the button as they were.
  void coverageColourChooser() {
    CCoverageColorDialog dialog;
    dialog.show();
    OnModal<QColorDialog>([](QColorDialog* chooser) {
      QCOMPARE(chooser->currentColor(), QColor(0, 255, 0));
      // A different colour is set before the chooser is rejected, so the checks below would notice
      // if Cancel still took it over.
      chooser->setCurrentColor(QColor(255, 255, 0));
      chooser->reject();
    });
    // This is the button for the `ok` coverage colour, not the OK button of the dialog.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(dialog.GetColors().ok, 0x00FF00u);
    QCOMPARE(CentreColour(dialog.OkButton()), QColor(0, 255, 0));

    OnModal<QColorDialog>([](QColorDialog* chooser) {
      QCOMPARE(chooser->currentColor(), QColor(255, 0, 0));
      chooser->setCurrentColor(QColor(255, 128, 0));
      chooser->accept();
    });
    QTest::mouseClick(dialog.LowButton(), Qt::LeftButton);
    const CoverageColors chosen = dialog.GetColors();
    // QColor(255, 128, 0) becomes 0x0080FF: red FF in the lowest byte, green 80 in the middle,
    // blue 00 on top. The other two colours must keep their defaults.
    QCOMPARE(chosen.low, 0x0080FFu);
    QCOMPARE(chosen.high, 0xFF0000u);
    QCOMPARE(chosen.ok, 0x00FF00u);
    QCOMPARE(CentreColour(dialog.LowButton()), QColor(255, 128, 0));
  }

  // OK gives the colours and the override to the document and the master
  // report (documents opened later use them); Cancel gives nothing. The
  // settings store is left for the end of the run.
  void coverageColoursReachDocumentAndMaster() {
    MasterSettings saved;
    // Sets a known starting point, since the checks on the override after Cancel need it to be off
    // beforehand.
    TheMasterReport().SetCoverageColors(CoverageColors{});
    TheMasterReport().SetColorOverride(false);
    // Declared before the document and therefore destroyed after it, so the pointer given to
    // OnNewDocument stays valid for as long as the document lives.
    KFX_RecordingSurface surface(0);
    CFdatViewerDoc document;
    QVERIFY(document.OnNewDocument(1, &surface));
    // Three distinct values that are not the defaults show that the dialog starts from the
    // document, and reveal any mix-up between the three.
    document.SetCoverageColors({0x111111, 0x222222, 0x333333});
    const QByteArray stored = FileBytes(configPath_);

    OnModal<CCoverageColorDialog>([](CCoverageColorDialog* dialog) {
      QCOMPARE(dialog->GetColors().ok, 0x222222u);
      // The inner callback is set up from within the outer one, just before the click that opens
      // the colour chooser. By then the outer dialog is already running, so the two do not compete
      // for the same window.
      OnModal<QColorDialog>([](QColorDialog* chooser) {
        chooser->setCurrentColor(QColor(0, 0, 0x80));
        chooser->accept();
      });
      QTest::mouseClick(dialog->HighButton(), Qt::LeftButton);
      ClickBox(dialog->OverrideBox());
      ClickCancel(dialog);
    });
    QVERIFY(!EditCoverageColors(nullptr, &document));
    QCOMPARE(document.GetCoverageColors().high, 0x111111u);
    QVERIFY(!document.GetColorOverride());
    QVERIFY(!TheMasterReport().GetColorOverride());

    OnModal<CCoverageColorDialog>([](CCoverageColorDialog* dialog) {
      OnModal<QColorDialog>([](QColorDialog* chooser) {
        chooser->setCurrentColor(QColor(0, 0, 0x80));
        chooser->accept();
      });
      QTest::mouseClick(dialog->HighButton(), Qt::LeftButton);
      ClickBox(dialog->OverrideBox());
      ClickOk(dialog);
    });
    QVERIFY(EditCoverageColors(nullptr, &document));
    // Blue 0x80 sits in the highest byte, which gives 0x800000. The `ok` colour was not touched
    // and keeps the document's 0x222222.
    QCOMPARE(document.GetCoverageColors().high, 0x800000u);
    QCOMPARE(document.GetCoverageColors().ok, 0x222222u);
    QVERIFY(document.GetColorOverride());
    QCOMPARE(document.Report()->GetCoverageColors().high, 0x800000u);
    QCOMPARE(TheMasterReport().GetCoverageColors().high, 0x800000u);
    QVERIFY(TheMasterReport().GetColorOverride());
    // The file must have the same bytes as before both dialogs, or still be absent if it was
    // absent then.
    QCOMPARE(FileBytes(configPath_), stored);

    // Without a document the dialog starts from the master and OK sets it.
    OnModal<CCoverageColorDialog>([](CCoverageColorDialog* dialog) {
      QCOMPARE(dialog->GetColors().high, 0x800000u);
      QVERIFY(dialog->GetOverride());
      ClickBox(dialog->OverrideBox());
      ClickOk(dialog);
    });
    QVERIFY(EditCoverageColors(nullptr, nullptr));
    QVERIFY(!TheMasterReport().GetColorOverride());
  }

  void weatherSettingsShown_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("files");
    // Products 1 to 4 and the GPS points; every field (bit 7 has no box).
    QTest::newRow("default") << QByteArray("FF,2F") << 0x7F << 0x2F;
    // The text holds two hexadecimal masks, fields before the comma and files after it, with bit k
    // standing for box k. 0x0a sets bits 1 and 3, Wind Direction and Humidity; 0x20 sets bit 5,
    // GPS Points.
    QTest::newRow("wind direction and humidity, GPS only") << QByteArray("0a,20") << 0x0A << 0x20;
    QTest::newRow("everything") << QByteArray("7f,3f") << 0x7F << 0x3F;
    QTest::newRow("nothing") << QByteArray("00,00") << 0 << 0;
    // 0x4B sets field bits 0, 1, 3 and 6, and 0x1C sets file bits 2, 3 and 4, so the letters are
    // read in either case.
    QTest::newRow("upper and lower case") << QByteArray("4B,1c") << 0x4B << 0x1C;
    QTest::newRow("no file mask") << QByteArray("05") << 0x05 << 0;
    QTest::newRow("not hexadecimal") << QByteArray("zz,zz") << 0 << 0;
  }
  void weatherSettingsShown() {
    QFETCH(QByteArray, stored);
    QFETCH(int, fields);
    QFETCH(int, files);
    Store(ExportWeatherDialog::kSettingsKey, stored.constData());
    ExportWeatherDialog dialog;
    OnModal<ExportWeatherDialog>([](ExportWeatherDialog* shown) { ClickCancel(shown); });
    // The stored value is read when the dialog is shown, not when it is constructed, so it is run
    // once and cancelled. The boxes keep their state after it closes and can be checked then.
    dialog.exec();
    for (int k = 0; k < ExportWeatherDialog::kFieldCount; ++k) {
      // The shift binds tighter than the &, so this takes bit k of the mask. QCOMPARE needs both
      // sides to have the same type, hence the conversion to bool.
      QCOMPARE(dialog.FieldBox(k)->isChecked(), bool(fields >> k & 1));
      QCOMPARE(dialog.FieldSelected(k), bool(fields >> k & 1));
    }
    for (int i = 0; i < ExportWeatherDialog::kFileCount; ++i) {
      QCOMPARE(dialog.FileBox(i)->isChecked(), bool(files >> i & 1));
      QCOMPARE(dialog.FileSelected(i), bool(files >> i & 1));
    }
    // Only the boxes there are can be selected, whatever the stored bits.
    QVERIFY(!dialog.FieldSelected(-1));
    QVERIFY(!dialog.FieldSelected(7));
    QVERIFY(!dialog.FileSelected(6));
    QVERIFY(!dialog.FileSelected(31));
  }

  void weatherSettingsLabels() {
    ExportWeatherDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Weather Settings"));
    // The order is part of the stored format: a label's position here is the number of its bit in
    // the mask.
    const QStringList fields{"Temperature", "Wind Direction", "Pressure", "Humidity",
                             "Wind Speed",  "Dew Point",      "Max Wind"};
    const QStringList files{"Product 1", "Product 2", "Product 3", "Product 4", "Product 5", "GPS Points"};
    for (int k = 0; k < fields.size(); ++k) QCOMPARE(dialog.FieldBox(k)->text(), fields[k]);
    for (int i = 0; i < files.size(); ++i) QCOMPARE(dialog.FileBox(i)->text(), files[i]);
    QStringList groups;
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
    QCOMPARE(groups, (QStringList{"Create Fields", "Apply To"}));
    OnModal<ExportWeatherDialog>([](ExportWeatherDialog* shown) {
      Picture(shown, "export_weather");
      ClickCancel(shown);
    });
    dialog.exec();
  }

  void weatherSettingsStored_data() {
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("files");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("every box") << 0x7F << 0x3F << QByteArray("7f,3f");
    QTest::newRow("no box") << 0 << 0 << QByteArray("00,00");
    QTest::newRow("below 16 gets a leading 0") << 0x01 << 0x10 << QByteArray("01,10");
    QTest::newRow("wind direction and humidity, GPS only") << 0x0A << 0x20 << QByteArray("0a,20");
  }
  // OK stores the boxes in the form the shapefile export reads back.
  void weatherSettingsStored() {
    QFETCH(int, fields);
    QFETCH(int, files);
    QFETCH(QByteArray, stored);
    ExportWeatherDialog dialog;
    OnModal<ExportWeatherDialog>([&](ExportWeatherDialog* shown) {
      // A click toggles, so only boxes that differ from the wanted mask are clicked. The store is
      // empty at this point and the dialog opens with the default FF,2F; to reach files 0x10 from
      // 0x2F, for instance, all six file boxes have to be clicked.
      for (int k = 0; k < ExportWeatherDialog::kFieldCount; ++k)
        if (shown->FieldBox(k)->isChecked() != bool(fields >> k & 1))
          ClickBox(shown->FieldBox(k));
      for (int i = 0; i < ExportWeatherDialog::kFileCount; ++i)
        if (shown->FileBox(i)->isChecked() != bool(files >> i & 1))
          ClickBox(shown->FileBox(i));
      ClickOk(shown);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    const std::string value = Config().GetString(ExportWeatherDialog::kSettingsKey, "", false);
    QCOMPARE(QByteArray::fromStdString(value), stored);
    // The text is also run through the parser in the export code, so the dialog and the export
    // must agree on it: "01,10" has to give fields 1 and files 16.
    const coverage::WeatherExportMasks read = TALVO::REPORT::ParseWeatherSettings(value);
    QCOMPARE(int(read.fields), fields);
    QCOMPARE(int(read.files), files);

    // Shown again, the dialog reads what was stored.
    OnModal<ExportWeatherDialog>([](ExportWeatherDialog* shown) { ClickCancel(shown); });
    // Running the same object a second time makes it load its boxes from the store again.
    dialog.exec();
    for (int k = 0; k < ExportWeatherDialog::kFieldCount; ++k)
      QCOMPARE(dialog.FieldBox(k)->isChecked(), bool(fields >> k & 1));
  }

  // Opening writes the default when the value is missing, as every setting
  // does; after that, Cancel leaves the store as it was to the byte.
  void weatherSettingsCancel() {
    {
      ExportWeatherDialog dialog;
      // Creating the dialog must not write anything; the default appears in the store only once it
      // is shown.
      QCOMPARE(FileBytes(configPath_), QByteArray("<missing>"));
      OnModal<ExportWeatherDialog>([](ExportWeatherDialog* shown) { ClickCancel(shown); });
      dialog.exec();
      QCOMPARE(Config().GetString(ExportWeatherDialog::kSettingsKey, "", false), std::string("FF,2F"));
    }
    Store(ExportWeatherDialog::kSettingsKey, "0a,20");
    const QByteArray before = FileBytes(configPath_);
    ExportWeatherDialog dialog;
    OnModal<ExportWeatherDialog>([](ExportWeatherDialog* shown) {
      // Clicking all seven boxes turns 0x0a into 0x75, so Cancel has a real change to throw away.
      for (int k = 0; k < ExportWeatherDialog::kFieldCount; ++k) ClickBox(shown->FieldBox(k));
      ClickCancel(shown);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(FileBytes(configPath_), before);
  }

  void exportSettingsShown_data() {
    QTest::addColumn<bool>("zeroRate");
    QTest::addColumn<bool>("filter");
    QTest::newRow("both") << true << true;
    QTest::newRow("zero rate only") << true << false;
    QTest::newRow("filter only") << false << true;
    QTest::newRow("neither") << false << false;
  }
  void exportSettingsShown() {
    QFETCH(bool, zeroRate);
    QFETCH(bool, filter);
    CExportSettingsDialog dialog;
    // Only the first two switches are given; the holes layer keeps its default, which is checked
    // further down to be off.
    dialog.SetOptions({zeroRate, filter});
    dialog.show();
    QCOMPARE(dialog.ZeroRateBox()->isChecked(), zeroRate);
    QCOMPARE(dialog.FilterBox()->isChecked(), filter);
    // A click changes its switch at once, and only that one.
    ClickBox(dialog.ZeroRateBox());
    QCOMPARE(dialog.GetOptions().zeroRate, !zeroRate);
    QCOMPARE(dialog.GetOptions().filter, filter);
    ClickBox(dialog.FilterBox());
    QCOMPARE(dialog.GetOptions().filter, !filter);
    // The holes layer: off unless asked for, its own switch.
    QVERIFY(!dialog.HolesBox()->isChecked());
    ClickBox(dialog.HolesBox());
    QVERIFY(dialog.GetOptions().holesLayer);
    QCOMPARE(dialog.GetOptions().filter, !filter);
    QCOMPARE(dialog.HolesBox()->text(), QStringLiteral("Export holes layer"));
  }

  void exportSettingsLabels() {
    CExportSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Settings"));
    QCOMPARE(dialog.ZeroRateBox()->text(), QStringLiteral("Show Entire Vehicle Path"));
    QCOMPARE(dialog.FilterBox()->text(), QStringLiteral("Filter Boom Overlap"));
    QCOMPARE(dialog.WeatherButton()->text(), QStringLiteral("Export Weather Settings"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Settings:"));
    Picture(&dialog, "export_settings");
  }

  // OK hands the switches to the document and the master report and stores
  // nothing; Cancel hands back nothing. The weather settings are stored by
  // their own OK even when the export settings are then cancelled.
  void exportSettingsOkAndCancel() {
    MasterSettings saved;
    // Only the master report's options are set, yet the dialog opened for the new document is
    // expected to show the zero rate box checked.
    TheMasterReport().SetExportOptions({true, true});
    KFX_RecordingSurface surface(0);
    CFdatViewerDoc document;
    QVERIFY(document.OnNewDocument(1, &surface));
    const QByteArray stored = FileBytes(configPath_);

    OnModal<CExportSettingsDialog>([](CExportSettingsDialog* dialog) {
      QVERIFY(dialog->ZeroRateBox()->isChecked());
      ClickBox(dialog->ZeroRateBox());
      ClickOk(dialog);
    });
    QVERIFY(EditExportSettings(nullptr, &document));
    QVERIFY(!document.GetExportOptions().zeroRate);
    QVERIFY(document.GetExportOptions().filter);
    QVERIFY(!TheMasterReport().GetExportOptions().zeroRate);
    QCOMPARE(FileBytes(configPath_), stored);

    OnModal<CExportSettingsDialog>([](CExportSettingsDialog* dialog) {
      QVERIFY(!dialog->ZeroRateBox()->isChecked());
      ClickBox(dialog->FilterBox());
      OnModal<ExportWeatherDialog>([](ExportWeatherDialog* weather) {
        QVERIFY(weather->parentWidget() != nullptr);
        // File box 4 is Product 5, the one file the default 2F leaves out. Adding bit 4 gives 3f,
        // and the field mask FF is written back as 7f because bit 7 has no box, hence the "7f,3f"
        // expected below.
        ClickBox(weather->FileBox(4));
        ClickOk(weather);
      });
      QTest::mouseClick(dialog->WeatherButton(), Qt::LeftButton);
      // The click has returned, so the weather dialog is closed; the export dialog must still be
      // open behind it.
      QVERIFY(dialog->isVisible());
      ClickCancel(dialog);
    });
    QVERIFY(!EditExportSettings(nullptr, &document));
    QVERIFY(document.GetExportOptions().filter);
    QVERIFY(TheMasterReport().GetExportOptions().filter);
    QCOMPARE(Config().GetString(ExportWeatherDialog::kSettingsKey, "", false), std::string("7f,3f"));

    // Without a document the switches go to the master report.
    ExportOptions options{true, true};
    OnModal<CExportSettingsDialog>([](CExportSettingsDialog* dialog) {
      ClickBox(dialog->FilterBox());
      ClickOk(dialog);
    });
    // This function works on the caller's own struct: OK writes the switches back into `options`,
    // where only the filter has changed.
    QVERIFY(ShowExportSettingsDialog(nullptr, options));
    QVERIFY(options.zeroRate);
    QVERIFY(!options.filter);
  }

  void productCountLimits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("count");
    QTest::newRow("one") << "1" << true << 1;
    QTest::newRow("three") << "3" << true << 3;
    QTest::newRow("most a job log holds") << QString::number(CProductCount::MaxCount()) << true
                                          << CProductCount::MaxCount();
    QTest::newRow("leading zeros") << "007" << true << 7;
    // A text that is not accepted makes Count() give 1, whether it is too large, zero or empty.
    // The row sits just past the limit, next to the largest accepted value above.
    QTest::newRow("one too many") << QString::number(CProductCount::MaxCount() + 1) << false << 1;
    QTest::newRow("huge") << "9999" << false << 1;
    QTest::newRow("zero") << "0" << false << 1;
    QTest::newRow("empty") << "" << false << 1;
  }
  // OK is enabled only for a count the report can lay out; Enter cannot
  // get round that.
  void productCountLimits() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, count);
    CProductCount dialog;
    dialog.show();
    dialog.CountEdit()->clear();
    QTest::keyClicks(dialog.CountEdit(), text);
    // The field itself takes numbers that are out of range, so the limit shows in the OK button
    // and not in what can be typed.
    QCOMPARE(dialog.CountEdit()->text(), text);
    QCOMPARE(dialog.OkButton()->isEnabled(), accepted);
    QCOMPARE(dialog.Count(), count);
    QTest::keyClick(dialog.CountEdit(), Qt::Key_Return);
    // A dialog that is still open also reports Rejected, since its result starts at 0. The
    // visibility check below is what shows that Enter left it open.
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !accepted);
  }

  void productCountField() {
    CProductCount dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Report"));
    QCOMPARE(dialog.GetCountText(), std::string("1"));
    // Digits only, and no more than the field needs.
    dialog.CountEdit()->clear();
    // Letters, the minus sign and the space are dropped one key at a time, and the digits 5 and 2
    // remain.
    QTest::keyClicks(dialog.CountEdit(), QStringLiteral("a5-b2 x"));
    QCOMPARE(dialog.CountEdit()->text(), QStringLiteral("52"));
    dialog.CountEdit()->clear();
    QTest::keyClicks(dialog.CountEdit(), QStringLiteral("123456789"));
    QVERIFY(dialog.CountEdit()->text().size() <= 4);
    // OK and Help; Escape or the window's close button cancel.
    QVERIFY(Button(&dialog, QDialogButtonBox::Cancel) == nullptr);
    QVERIFY(!dialog.HelpButton()->isEnabled());
    dialog.SetCountText("1");
    Picture(&dialog, "product_count");
  }

  void productCountAsk() {
    // Differs from the "1" the field starts with, which shows that the caller's value is not used
    // to fill it.
    int count = 5;
    OnModal<CProductCount>([](CProductCount* dialog) {
      QCOMPARE(dialog->CountEdit()->text(), QStringLiteral("1"));
      // Typing replaces a selection; without it the 4 could be added to the "1" already there.
      dialog->CountEdit()->selectAll();
      QTest::keyClicks(dialog->CountEdit(), QStringLiteral("4"));
      ClickOk(dialog);
    });
    QVERIFY(AskProductCount(nullptr, count));
    QCOMPARE(count, 4);

    // Each time the field starts at "1" again.
    OnModal<CProductCount>([](CProductCount* dialog) {
      QCOMPARE(dialog->CountEdit()->text(), QStringLiteral("1"));
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!AskProductCount(nullptr, count));
    QCOMPARE(count, 4);

    int helped = 0;
    OnModal<CProductCount>([](CProductCount* dialog) {
      QVERIFY(dialog->HelpButton()->isEnabled());
      QTest::mouseClick(dialog->HelpButton(), Qt::LeftButton);
      QVERIFY(dialog->isVisible());
      // Closing the window counts as cancelling, so AskProductCount returns false although Help
      // was used.
      dialog->close();
    });
    QVERIFY(!AskProductCount(nullptr, count, [&helped] { ++helped; }));
    QCOMPARE(helped, 1);
  }
};

int main(int argc, char** argv) {
  // Has to happen before QApplication is created, because that is when the platform is chosen. A
  // value already set in the environment wins, so the tests can also be run on a visible platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DialogsTest test;
  // qExec returns 0 only when no test failed, so its result can serve directly as the exit code.
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
