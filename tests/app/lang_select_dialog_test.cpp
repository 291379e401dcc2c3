// The language dialog driven through its widgets on Qt's offscreen platform:
// the languages it lists and preselects, OK with and without a choice, and
// Options > Language in the main window with its restart message.

#include <QApplication>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QFile>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>

#include "app/command_ids.h"
#include "app/dialogs/coverage_color_dialog.h"
#include "app/dialogs/export_settings_dialog.h"
#include "app/dialogs/export_weather_dialog.h"
#include "app/dialogs/lang_select_dialog.h"
#include "app/language_library.h"
#include "app/dialogs/layout_dialog.h"
#include "app/dialogs/product_count_dialog.h"
#include "app/dialogs/units_dialog.h"
#include "app/fdat_viewer_mdi.h"
#include "app/master_report.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "core/string_table.h"
#include "platform/message_box.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_graphics.h"
#include "platform/user_profile.h"

namespace {

// Drives the language dialog, and the option dialogs and main window that take their texts from a
// language library, through simulated clicks and keys. The tests share one global configuration
// object, which is pointed at a new settings file before each test function or data row. A test
// that needs a language writes the setting first, then creates a language scope that reads it, and
// only then builds the widgets. Results are checked both on the widgets and in the raw bytes of
// the settings file.
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";

// The dialogs, the language scope and the tests all work on this one object, so changing its file
// name redirects them together.
KFX_ConfigFile& Config() { return theProgramServices.GetConfigFile(); }

// Keeps the order of the rows, so comparing with a sorted list also checks the sorting.
QStringList Items(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Gives a null string when nothing is selected, which compares equal to the empty string in the
// test data.
QString Selected(QListWidget* list) {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? QString() : selected.front()->text();
}

// Finds the button by its role and not by its caption, so it works in whatever language the dialog
// shows. The dialog must have a button box with an OK button.
void ClickOk(QWidget* dialog) {
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Every text a dialog shows: its labels, buttons and check boxes, and group
// titles.
QStringList ShownTexts(QWidget* dialog) {
  // Push buttons and check boxes are both QAbstractButtons, so one search covers them.
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) texts << group->title();
  return texts;
}

// Clicks the row as a user would, instead of setting the selection. The rectangle is in the
// viewport's coordinates, hence the click on the viewport. A failing QVERIFY leaves only this
// helper; the calling test goes on.
void Select(QListWidget* list, const QString& name) {
  const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
  QVERIFY(!found.isEmpty());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.front()).center());
}

}  // namespace

class LangSelectDialogTest : public QObject {
  Q_OBJECT

 private:
  // Holds the settings files of the whole run and removes them when the test object is destroyed.
  QTemporaryDir dir_;
  QString settings_;
  // The configuration's file name from before the tests, given back at the end.
  std::string savedConfigName_;

  // Reads without text mode, so line ends are compared as the bytes \r\n. A file that cannot be
  // opened gives the same result as an empty one.
  QByteArray SettingsBytes() const {
    QFile file(settings_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Replaces the whole file. It is closed when the function returns, so the bytes are on hand for
  // whatever reads the settings next.
  void WriteSettings(const QByteArray& bytes) {
    QFile file(settings_);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

 private slots:
  // Qt runs this once before the first init, which is why the original file name can still be read
  // here.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    savedConfigName_ = Config().GetFileName();
  }
  void cleanupTestCase() { Config().SetFileName(savedConfigName_.c_str()); }
  // Qt calls this before each test function and before each row of a data-driven one. The growing
  // number gives each a file of its own, settings1.ini, settings2.ini and so on, so nothing
  // written earlier carries over. Clearing the active strings does the same for the language.
  void init() {
    static int serial = 0;
    settings_ = dir_.filePath(QStringLiteral("settings%1.ini").arg(++serial));
    Config().SetFileName(QFile::encodeName(settings_).constData());
    KFX_SetActiveStrings(nullptr);
  }

  // The list holds string 61654's names, sorted, and nothing else.
  void listsTheLanguagesSorted() {
    CLangSelectDialog dialog(Config(), nullptr, QLocale::English);
    QCOMPARE(Items(dialog.List()), (QStringList{"English", QString::fromUtf8("Español"), "Portuguese"}));
    QCOMPARE(dialog.List()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("FDat Viewer - Language Setup"));
    QCOMPARE(dialog.Group()->title(), QStringLiteral("Language"));
  }

  // Spanish selects nothing although Español is in the list, and German has no entry at all. Both
  // give the empty string.
  void preselectsFromTheSystemLanguage_data() {
    QTest::addColumn<QLocale::Language>("system");
    QTest::addColumn<QString>("selected");
    QTest::newRow("English") << QLocale::English << "English";
    QTest::newRow("Portuguese") << QLocale::Portuguese << "Portuguese";
    QTest::newRow("Spanish") << QLocale::Spanish << "";
    QTest::newRow("German") << QLocale::German << "";
  }
  void preselectsFromTheSystemLanguage() {
    QFETCH(QLocale::Language, system);
    QFETCH(QString, selected);
    // No settings file has been written at this point, so the selection can come only from the
    // language passed in.
    CLangSelectDialog dialog(Config(), nullptr, system);
    QCOMPARE(Selected(dialog.List()), selected);
  }

  // OK with nothing selected keeps the dialog and the setting as they were.
  void okWithoutAChoiceStaysOpen() {
    WriteSettings("Language.Current=Portuguese\r\n");
    // Spanish as the system language gives a dialog without a preselected row, which is the state
    // this test needs.
    CLangSelectDialog dialog(Config(), nullptr, QLocale::Spanish);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ClickOk(&dialog);
    QVERIFY(dialog.isVisible());
    // Rejected is also a new dialog's initial result, so this shows that OK did not accept it; the
    // visibility check above shows that it did not close.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(SettingsBytes(), QByteArray("Language.Current=Portuguese\r\n"));
    QVERIFY(dialog.ChosenLanguage().empty());
    dialog.reject();
  }

  // The name has two encodings: ñ is C3 B1 in the settings file, which is UTF-8, and F1 in the
  // string the dialog returns.
  void okWritesTheChoice_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("chosen");  // Windows-1252
    QTest::newRow("Spanish") << QString::fromUtf8("Español") << QByteArray("Language.Current=Espa\xC3\xB1ol\r\n")
                             << QByteArray("Espa\xF1ol");
    QTest::newRow("Portuguese") << "Portuguese" << QByteArray("Language.Current=Portuguese\r\n")
                                << QByteArray("Portuguese");
    QTest::newRow("English") << "English" << QByteArray("Language.Current=English\r\n") << QByteArray("English");
  }
  void okWritesTheChoice() {
    QFETCH(QString, language);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, chosen);
    // The unrelated first line must survive the write, and the unknown language must be replaced
    // and not kept beside the new one.
    WriteSettings("Edit.Mode=1\r\nLanguage.Current=Nonsense\r\n");
    // German preselects nothing, so the language that gets written must come from the click.
    CLangSelectDialog dialog(Config(), nullptr, QLocale::German);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Select(dialog.List(), language);
    ClickOk(&dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Compares the complete file, which also proves the order of the lines and their \r\n ends.
    QCOMPARE(SettingsBytes(), QByteArray("Edit.Mode=1\r\n") + stored);
    QCOMPARE(QByteArray::fromStdString(dialog.ChosenLanguage()), chosen);
    // What was written chooses that language's library at the next start.
    QCOMPARE(QByteArray::fromStdString(ReadLanguageSetting(Config())), chosen);
  }

  // A different language is selected before Escape, which shows that selecting alone does not
  // write the setting.
  void cancelChangesNothing() {
    WriteSettings("Language.Current=English\r\n");
    CLangSelectDialog dialog(Config(), nullptr, QLocale::English);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Select(dialog.List(), "Portuguese");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(SettingsBytes(), QByteArray("Language.Current=English\r\n"));
  }

  // With the Spanish library active the dialog speaks Spanish, and still
  // offers the names the settings know.
  void spanishLibraryGivesSpanishTexts() {
    WriteSettings("Language.Current=Espa\xC3\xB1ol\r\n");
    // Must come after WriteSettings, because the scope picks its library from the stored language.
    // It has to stay alive while the dialog takes its texts.
    CLanguageScope language(Config(), KFX_ExecutableFolder());
    QVERIFY(language.Library());
    CLangSelectDialog dialog(Config(), nullptr, QLocale::English);
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("FDat Viewer - Idioma"));
    QCOMPARE(dialog.Group()->title(), QStringLiteral("Idioma"));
    // The names stay as they are in the English dialog, since they are the values stored in the
    // settings and not texts to translate.
    QCOMPARE(Items(dialog.List()), (QStringList{"English", QString::fromUtf8("Español"), "Portuguese"}));

    // Qt's own dialogs follow with the translation the library names.
    QTranslator qt;
    // The library supplies the name of the translation file; the file itself comes from the Qt
    // installation's translations folder.
    QVERIFY(qt.load(QLatin1String(language.Library()->QtTranslation()),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QApplication::installTranslator(&qt));
    QCOMPARE(QApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // An installed translator affects the whole application, so it is taken out again before the
    // next test.
    QApplication::removeTranslator(&qt);
  }

  // With the Spanish library active the option dialogs take their captions,
  // labels, check boxes, group titles and OK/Cancel from it.
  void spanishLibraryGivesSpanishOptionDialogs() {
    WriteSettings("Language.Current=Espa\xC3\xB1ol\r\n");
    CLanguageScope language(Config(), KFX_ExecutableFolder());
    QVERIFY(language.Library());
    struct Case {
      const char* name;
      // A factory and not a finished dialog, so that each dialog is built in the loop, one at a
      // time, with the Spanish library already active.
      std::function<std::unique_ptr<QDialog>()> make;
      const char* title;
      QStringList texts;
      const char* cancel;  // nullptr: the dialog has no Cancel button
    };
    // The texts are a selection and not the full content: each must be among the dialog's shown
    // texts, and others may be there too.
    const Case cases[] = {
        {"units", [] { return std::make_unique<CUnitsDialog>(); }, "Unidades",
         {QString::fromUtf8("Sistema imperial (EE. UU.)")}, "Cancelar"},
        {"layout", [] { return std::make_unique<CLayoutDialog>(); }, "Diseño predeterminado",
         {QString::fromUtf8("Plantilla de diseño:"), "Examinar"}, "Cancelar"},
        {"export settings", [] { return std::make_unique<CExportSettingsDialog>(Config()); },
         "Configuración de exportación",
         {QString::fromUtf8("Mostrar todo el recorrido del vehículo"),
          QString::fromUtf8("Filtrar superposición de la barra"), "Configuración:",
          QString::fromUtf8("Exportar datos meteorológicos")},
         "Cancelar"},
        {"export weather", [] { return std::make_unique<ExportWeatherDialog>(Config()); },
         "Exportar datos meteorológicos",
         {"Crear campos", "Aplicar a", "Temperatura", QString::fromUtf8("Punto de rocío"), "Producto 5",
          "Puntos GPS"},
         "Cancelar"},
        {"new report", [] { return std::make_unique<CProductCount>(); }, "Nuevo informe",
         {QString::fromUtf8("Número de productos:"), "Ayuda"}, nullptr},
    };
    for (const Case& c : cases) {
      const std::unique_ptr<QDialog> dialog = c.make();
      // These cases are not rows of Qt's data mechanism, so the name is put into the failure
      // message to tell which dialog failed.
      const QByteArray where(c.name);
      QVERIFY2(dialog->windowTitle() == QString::fromUtf8(c.title), where.constData());
      const QStringList shown = ShownTexts(dialog.get());
      for (const QString& text : c.texts) QVERIFY2(shown.contains(text), (where + ": " + text.toUtf8()).constData());
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      QVERIFY2(buttons, where.constData());
      QVERIFY2(buttons->button(QDialogButtonBox::Ok)->text() == QStringLiteral("Aceptar"), where.constData());
      QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel);
      // Where no Cancel caption is given, the button must be absent, so a Cancel button added to
      // that dialog would fail here.
      if (c.cancel) {
        QVERIFY2(cancel && cancel->text() == QString::fromUtf8(c.cancel), where.constData());
      } else {
        QVERIFY2(!cancel, where.constData());
      }
    }
  }

  void portugueseQtTranslationLoads() {
    WriteSettings("Language.Current=Portuguese\r\n");
    CLanguageScope language(Config(), KFX_ExecutableFolder());
    QVERIFY(language.Library());
    QTranslator qt;
    QVERIFY(qt.load(QLatin1String(language.Library()->QtTranslation()),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QApplication::installTranslator(&qt));
    QCOMPARE(QApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // Cancelar is the same word in Spanish and Portuguese, so Cancel alone could not tell which
    // translation was loaded. Salvar can.
    QCOMPARE(QApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Salvar"));
    QApplication::removeTranslator(&qt);
  }

  // With a language library active the main window's menu bar, items,
  // toolbar tips and status tips are in that language: plain labels outside
  // edit mode, the menu texts with their mnemonics in it, and the menu text
  // wherever no plain label exists.
  void libraryRelabelsTheMenus_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("items");  // Open, Language, Exit, New, Status Bar, Recent File
    QTest::addColumn<QStringList>("tips");   // Open's tool tip, Open's and Zoom Out's status tips
    const QStringList spanishTips{"Abrir", "Abrir un registro de trabajo",
                                  QString::fromUtf8("Mostrar las hojas más pequeñas")};
    // With edit mode off, Open loses its mnemonic and dots and reads Abrir. New keeps &Nuevo
    // because it has no plain label to use instead.
    QTest::newRow("Spanish, edit mode off")
        << QByteArray("Espa\xC3\xB1ol") << false << QStringList{"Archivo", "Ver", "Opciones", "Ayuda"}
        << QStringList{"Abrir", "Idioma...", "Salir", "&Nuevo", "Barra de &estado", "Archivo reciente"} << spanishTips;
    QTest::newRow("Spanish, edit mode on")
        << QByteArray("Espa\xC3\xB1ol") << true << QStringList{"&Archivo", "&Ver", "&Opciones", "A&yuda"}
        << QStringList{"&Abrir...", "&Idioma...", "&Salir", "&Nuevo", "Barra de &estado", "Archivo reciente"}
        << spanishTips;
    QTest::newRow("Portuguese, edit mode on")
        << QByteArray("Portuguese") << true
        << QStringList{"&Arquivo", QString::fromUtf8("&Exibir"), QString::fromUtf8("&Opções"), "Aj&uda"}
        << QStringList{"&Abrir...", "&Idioma...", "&Sair", "&Novo", "Barra de &status", "Arquivo recente"}
        << QStringList{"Abrir", "Abrir um registro de trabalho", "Mostrar as folhas menores"};
  }
  void libraryRelabelsTheMenus() {
    QFETCH(QByteArray, setting);
    QFETCH(bool, editMode);
    WriteSettings("Language.Current=" + setting + "\r\n");
    CLanguageScope language(Config(), KFX_ExecutableFolder());
    QVERIFY(language.Library());
    // Set before the window is built, so that its menus are labelled for the mode under test.
    Config().SetBool("Edit.Mode", editMode);
    KFX_QtGraphics graphics;
    // The graphics object is a local one, so it must be registered before the window is created
    // and unregistered before it goes out of scope.
    KFX_SetGraphics(&graphics);
    KFX_MemoryProfile profile;
    profile.SetString("Layout", "Default", kLayout);
    {
      // The inner block destroys the window before the graphics are unregistered below.
      CFdatViewerMDI frame(profile);
      QStringList titles;
      for (QAction* top : frame.menuBar()->actions()) titles << top->text();
      // QTEST compares with the current row's column of the given name, so these columns need no
      // QFETCH.
      QTEST(titles, "titles");
      // The empty Recent File entry is a menu item of its own.
      QAction* recent = frame.menuBar()->findChild<QAction*>(QStringLiteral("cmd%1").arg(cmd::kFileRecentFile));
      QVERIFY(recent);
      const QStringList items{frame.Action(cmd::kFileOpen)->text(),      frame.Action(cmd::kLanguage)->text(),
                              frame.Action(cmd::kAppExit)->text(),       frame.Action(cmd::kFileNew)->text(),
                              frame.Action(cmd::kViewStatusBar)->text(), recent->text()};
      QTEST(items, "items");
      const QStringList tips{frame.Action(cmd::kFileOpen)->toolTip(), frame.Action(cmd::kFileOpen)->statusTip(),
                             frame.Action(cmd::kZoomOut)->statusTip()};
      QTEST(tips, "tips");
    }
    // Puts the flag back, so edit mode does not stay on after a row that used it.
    Config().SetBool("Edit.Mode", false);
    KFX_SetGraphics(nullptr);
  }

  // Options > Language: the choice is written and the restart message names
  // it; nothing on screen changes.
  void menuCommandWritesAndSaysRestart() {
    WriteSettings("Language.Current=English\r\n");
    KFX_QtGraphics graphics;
    KFX_SetGraphics(&graphics);
    // Records messages instead of showing them, so the restart message does not wait for a user
    // and its text can be checked.
    KFX_RecordingMessageBox messages;
    KFX_MessageBoxHandler* previous = theProgramServices.SetMessageBoxHandler(&messages);
    KFX_MemoryProfile profile;
    profile.SetString("Layout", "Default", kLayout);
    {
      CFdatViewerMDI frame(profile);
      frame.show();
      QVERIFY(frame.Action(cmd::kLanguage)->isEnabled());
      const QString menuText = frame.Action(cmd::kLanguage)->text();
      bool shown = false;
      // RunCommand does not return while the dialog is open, so the clicks are queued beforehand.
      // The timer fires inside the dialog's own event loop and works on it from there.
      QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<CLangSelectDialog*>(QApplication::activeModalWidget());
        // Leaves shown false when some other window or none is active, which the check after
        // RunCommand reports.
        if (!dialog) return;
        shown = true;
        Select(dialog->List(), QString::fromUtf8("Español"));
        ClickOk(dialog);
      });
      QVERIFY(frame.RunCommand(cmd::kLanguage));
      QVERIFY(shown);
      // The main window writes its own settings to the file as well.
      QVERIFY(SettingsBytes().contains("\nLanguage.Current=Espa\xC3\xB1ol\r\n"));
      QCOMPARE(QByteArray::fromStdString(ReadLanguageSetting(Config())), QByteArray("Espa\xF1ol"));
      QCOMPARE(messages.messages.size(), size_t{1});
      // The message carries the name in Windows-1252, with F1 for ñ, unlike the UTF-8 line in the
      // file.
      QCOMPARE(QByteArray::fromStdString(messages.messages[0].text),
               QByteArray("The language has been changed to Espa\xF1ol. This change will take affect after the "
                          "Fdat Viewer is restarted."));
      QVERIFY(messages.messages[0].icon == KFX_MessageIcon::Information);
      // The item's text equals the one taken before the command, and the active strings are still
      // the built-in object itself, so the new language has not taken hold in the running window.
      QCOMPARE(frame.Action(cmd::kLanguage)->text(), menuText);
      QVERIFY(&KFX_ActiveStrings() == &KFX_BuiltInStrings());
    }
    // The recorder is a local object, so the earlier handler must be back in place before this
    // function ends.
    theProgramServices.SetMessageBoxHandler(previous);
    KFX_SetGraphics(nullptr);
  }
};

int main(int argc, char** argv) {
  // Has to happen before QApplication is constructed, since the platform is chosen there. A value
  // already set in the environment is kept, so the tests can also be watched on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LangSelectDialogTest test;
  // Runs the private slots as tests and returns the number of failures, so zero means success.
  return QTest::qExec(&test, argc, argv);
}

#include "lang_select_dialog_test.moc"
