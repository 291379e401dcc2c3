// Correcting a job's data through the report view, as a user does: the Edit
// Fdat command runs the wizard on a copy of the sample job log, the
// corrections are appended to the job log and the report opens again; the
// history file keeps the new entries. A cancelled run, also one cancelled
// after a save that failed, leaves the job log, the job data and the history
// as they were; a failed save keeps the corrections on the last page for
// another Done. Reset History asks first. Runs on Qt's offscreen platform, with the history in a
// temporary data folder.

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <map>

#include "app/command_ids.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/sheet.h"
#include "platform/user_profile.h"
#include "platform/windows1252.h"
#include "report/text.h"
#include "tests/support/widget_driving.h"

using fdattest::ClickBox;
using fdattest::Choose;
using fdattest::Control;
using fdattest::OnModal;
using fdattest::Type;

namespace {

const QString kSample = QStringLiteral(FDAT_SOURCE_DIR "/samples/sample.fdat");
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// A history that knows one operator.
const QByteArray kHistory =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<FdatViewer><DataHistory><Customers/>"
    "<Operators><Operator><Name>Mar\xc3\xad" "a L\xc3\xb3pez</Name><Address>12 Elm St\nAmes, IA</Address>"
    "<Number>IA-555</Number></Operator></Operators><Fields/><Miscs/></DataHistory>"
    "<ProductHistory><Products/></ProductHistory>"
    "<IngredientsHistory><Mixes/><Ingredients/></IngredientsHistory></FdatViewer>\n";

std::string ReportText(CFdatViewerDoc* document, const char* name) {
  auto* text = static_cast<TALVO::REPORT::TEXT*>(
      document->Report()->GetPage().items.Find(name, TALVO::REPORT::TYPE_TEXT));
  return text && text->GetText() ? text->GetText() : "";
}

// Which page is showing: "data", "products" or "ingredients <product number>".
QString PageName(CEditPage* page) {
  if (qobject_cast<CEditFdatDataDialog*>(page)) return QStringLiteral("data");
  if (qobject_cast<CEditProductsDataDialog*>(page)) return QStringLiteral("products");
  if (auto* ingredients = qobject_cast<CEditIngredientsDataDialog*>(page))
    return QStringLiteral("ingredients %1").arg(ingredients->ProductIndex() + 1);
  return QStringLiteral("?");
}

}  // namespace

class EditFdatTest : public QObject {
  Q_OBJECT

 private:
  KFX_QtGraphics graphics_;
  KFX_RecordingMessageBox messages_;
  KFX_MessageBoxHandler* previousBox_ = nullptr;
  KFX_MemoryProfile profile_;
  QTemporaryDir data_;
  QTemporaryDir jobs_;
  QString historyPath_;

  // The main window with a fresh copy of the sample open.
  std::unique_ptr<CFdatViewerMDI> OpenCopy(const QString& name, QString* path) {
    *path = jobs_.filePath(name);
    QFile::remove(*path);
    if (!QFile::copy(kSample, *path)) return nullptr;
    auto frame = std::make_unique<CFdatViewerMDI>(profile_);
    frame->resize(1000, 800);
    frame->show();
    if (!frame->OpenDocument(path->toStdString())) return nullptr;
    QApplication::processEvents();
    return frame;
  }

  // Answers each page the wizard shows with the next of `answers`, in order;
  // each answer fills the page and presses a button. The names of the pages
  // met go to `seen`.
  void Answer(std::vector<std::function<void(CEditPage*)>>* answers, QStringList* seen, std::size_t n = 0) {
    if (n >= answers->size()) return;
    OnModal<CEditPage>([this, answers, seen, n](CEditPage* page) {
      seen->append(PageName(page));
      Answer(answers, seen, n + 1);
      (*answers)[n](page);
    });
  }

 private slots:
  void initTestCase() {
    QVERIFY(data_.isValid() && jobs_.isValid());
    qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    historyPath_ = data_.filePath(QStringLiteral("Talvo/Fdat Viewer/fdatviewer.xml"));
    QCOMPARE(QString::fromStdString(EditFdatHistory::DefaultPath()), historyPath_);
    KFX_SetGraphics(&graphics_);
    previousBox_ = theProgramServices.SetMessageBoxHandler(&messages_);
    profile_.SetString("Layout", "Default", kLayout);
    ::signal(SIGXFSZ, SIG_IGN);
  }

  void cleanupTestCase() { theProgramServices.SetMessageBoxHandler(previousBox_); }

  void init() {
    messages_.messages.clear();
    fdattest::g_missedDialog = false;
    QVERIFY(QDir().mkpath(QFileInfo(historyPath_).path()));
    WriteAll(historyPath_, kHistory);
  }

  void cleanup() { QVERIFY(!fdattest::g_missedDialog); }

  void theWizardsCorrectionsAreSavedIntoTheJobLog() {
    QString path;
    auto frame = OpenCopy(QStringLiteral("corrected.fdat"), &path);
    QVERIFY(frame);
    CFdatViewerView* view = frame->ActiveView();
    const qint64 sizeBefore = QFileInfo(path).size();
    const JobModel& original = view->Document()->GetJobData();
    // The sample's three products are tank mixes.
    QCOMPARE(original.ProductCount(), 3);
    for (const FDAT_PRODUCT_INFORMATION& product : original.products) QVERIFY(product.isMix);
    // The sample's second product repeats the first one's name: the report
    // calls it "...(2)", the pages show the name the job log holds.
    const QString firstName = QString::fromStdString(KFX_Windows1252ToUtf8(original.products[0].name));
    QCOMPARE(QString::fromStdString(KFX_Windows1252ToUtf8(original.products[1].name)), firstName + "(2)");
    const QString mixManufacturer =
        QString::fromStdString(KFX_Windows1252ToUtf8(original.products[1].ingredients[0].manufacturer));
    QVERIFY(frame->Action(cmd::kEditFdat)->isEnabled());

    QStringList seen;
    std::vector<std::function<void(CEditPage*)>> answers = {
        [](CEditPage* page) {
          Type(Control(page, 1042), QStringLiteral("Peña Farms"));
          Type(Control(page, 1043), QStringLiteral("3 Ridge Rd\nStory City, IA"));
          Choose(Control<QComboBox>(page, 1045), QStringLiteral("María López"));
          QCOMPARE(Control<QLineEdit>(page, 1047)->text(), QStringLiteral("IA-555"));
          Type(Control(page, 1060), QStringLiteral("72 °F"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
        [](CEditPage* page) {
          // Product 3 is no tank mix after all; product 2 is ticked off and
          // on again.
          ClickBox(Control<QCheckBox>(page, 18022 + 12 + 5));
          QVERIFY(Control(page, 18022 + 12)->isEnabled());
          Type(Control(page, 18022 + 12), QStringLiteral("Halex GT"));
          Type(Control(page, 18022 + 12 + 1), QStringLiteral("Prairie Ag"));
          ClickBox(Control<QCheckBox>(page, 18022 + 6 + 5));
          QVERIFY(Control(page, 18022 + 6 + 1)->isEnabled());
          ClickBox(Control<QCheckBox>(page, 18022 + 6 + 5));
          QVERIFY(!Control(page, 18022 + 6 + 1)->isEnabled());
          QCOMPARE(page->NextButton()->text(), QStringLiteral("&Next"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
        // The sample's own tank mix, then the new one, back once and on.
        [](CEditPage* page) { QTest::mouseClick(page->NextButton(), Qt::LeftButton); },
        [](CEditPage* page) {
          QCOMPARE(page->NextButton()->text(), QStringLiteral("&Done"));
          Type(Control(page, 18055), QStringLiteral("Fall Mix"));
          Type(Control(page, 18056), QStringLiteral("Atrazine 4L"));
          Type(Control(page, 18057), QStringLiteral("Prairie Ag"));
          Type(Control(page, 18060), QStringLiteral("1:2"));
          QTest::mouseClick(page->BackButton(), Qt::LeftButton);
        },
        [](CEditPage* page) { QTest::mouseClick(page->NextButton(), Qt::LeftButton); },
        [firstName, mixManufacturer](CEditPage* page) {
          // The page starts from the record: what was typed before Back is gone.
          QCOMPARE(Control<QComboBox>(page, 18055)->currentText(), firstName);
          QCOMPARE(page->NextButton()->text(), QStringLiteral("&Done"));
          Type(Control(page, 18055), QStringLiteral("Fall Mix"));
          // Typed, a name the history knows fills nothing; picked from
          // the list, it fills the fields beside it.
          Type(Control(page, 18056), QStringLiteral("Atrazine 4L"));
          QCOMPARE(Control<QLineEdit>(page, 18057)->text(), mixManufacturer);
          Choose(Control<QComboBox>(page, 18056), QStringLiteral("Atrazine 4L"));
          Type(Control(page, 18060), QStringLiteral("1:2"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
    };
    Answer(&answers, &seen);
    QVERIFY(view->EditFdat());
    QCOMPARE(seen, (QStringList{"data", "products", "ingredients 1", "ingredients 2", "ingredients 1",
                                "ingredients 2"}));

    // Appended to the job log, and the report opened again from it.
    QVERIFY(QFileInfo(path).size() > sizeBefore);
    CFdatViewerDoc* document = view->Document();
    const JobModel& saved = document->GetJobData();
    QCOMPARE(std::string(saved.customer.name), std::string("Pe\xf1" "a Farms"));
    QCOMPARE(std::string(saved.customer.address), std::string("3 Ridge Rd\nStory City, IA"));
    QCOMPARE(std::string(saved.applicator.name), std::string("Mar\xed" "a L\xf3pez"));
    QCOMPARE(std::string(saved.applicator.licence), std::string("IA-555"));
    QCOMPARE(std::string(saved.weather.temperature), std::string("72 \xb0" "F"));
    QVERIFY(saved.products[1].isMix);
    QCOMPARE(std::string(saved.products[1].name), std::string("Fall Mix"));
    QVERIFY(!saved.products[2].isMix);
    QCOMPARE(std::string(saved.products[2].name), std::string("Halex GT"));
    QCOMPARE(std::string(saved.products[2].manufacturer), std::string("Prairie Ag"));
    QCOMPARE(std::string(saved.products[1].ingredients[0].name), std::string("Atrazine 4L"));
    QCOMPARE(std::string(saved.products[1].ingredients[0].ratio), std::string("1:2"));
    // Picked from the list, the name of an ingredient met on the first mix's page filled
    // the fields beside it from the history.
    QCOMPARE(std::string(saved.products[1].ingredients[0].manufacturer), std::string("Northfield Agronomics"));
    QCOMPARE(ReportText(document, "Customer.Name"), std::string("Pe\xf1" "a Farms"));
    QCOMPARE(view->TotalSize().height(), document->PageCount() * KFX_Sheet::kHeight);

    // The history keeps the new entries, in UTF-8.
    const QByteArray history = ReadAll(historyPath_);
    QVERIFY2(history.contains("<Name>Pe\xc3\xb1" "a Farms</Name>"), history.constData());
    QVERIFY(history.contains("<MixName>Fall Mix</MixName>"));
    QVERIFY(history.contains("<Ingredient1>Atrazine 4L</Ingredient1>"));
    QCOMPARE(history.count("<Operator>"), 1);

    // Other readers see the corrections: the XML export, the record lister,
    // and GDAL still reads the shapefile export.
    const QString xml = jobs_.filePath(QStringLiteral("corrected-export.xml"));
    QVERIFY(document->ExportXML(xml.toStdString()).ok());
    QVERIFY(ReadAll(xml).contains("Pe\xc3\xb1" "a Farms"));
    QProcess dump;
    dump.start(QStringLiteral(FDAT_DUMP), {QStringLiteral("--summary"), path});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
    const QByteArray summary = dump.readAllStandardOutput();
    QVERIFY2(summary.contains("101 2 FDAT_ID_APPLRPT_CUSTOMER"), summary.constData());
    QVERIFY(!summary.contains("MSG"));
    const QString shapes = jobs_.filePath(QStringLiteral("corrected-shapes.shp"));
    QVERIFY(document->ExportShapeFiles(shapes.toStdString()).ok());
    if (!QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty()) {
      QProcess ogr;
      ogr.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-so"), QStringLiteral("-al"),
                                            jobs_.filePath(QStringLiteral("corrected-shapesGPS.shp"))});
      QVERIFY(ogr.waitForFinished(60000));
      QVERIFY2(ogr.exitCode() == 0, ogr.readAllStandardError().constData());
      QVERIFY(ogr.readAllStandardOutput().contains("Feature Count"));
    }
    QVERIFY(messages_.messages.empty());
  }

  // A run cancelled after accepted pages, and one cancelled after a save the
  // file system refused (the job log may not grow): the job log, the job
  // data and the history stay as they were.
  void aRunThatIsNotSavedChangesNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled on the products page") << true;
    QTest::newRow("the job log cannot grow, then cancelled") << false;
  }
  void aRunThatIsNotSavedChangesNothing() {
    QFETCH(bool, cancel);
    QString path;
    auto frame = OpenCopy(QStringLiteral("kept.fdat"), &path);
    QVERIFY(frame);
    CFdatViewerView* view = frame->ActiveView();
    CFdatViewerDoc* document = view->Document();
    const QByteArray jobBefore = ReadAll(path);
    const JobModel recordBefore = document->GetJobData();
    const std::string shownBefore = ReportText(document, "Customer.Name");

    QStringList seen;
    std::vector<std::function<void(CEditPage*)>> answers = {
        [](CEditPage* page) {
          Type(Control(page, 1042), QStringLiteral("Not Kept"));
          Type(Control(page, 1045), QStringLiteral("New Operator"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
        [cancel](CEditPage* page) {
          if (cancel) {
            OnModal<CCancelDialog>([](CCancelDialog* question) {
              QTest::mouseClick(question->YesButton(), Qt::LeftButton);
            });
            QTest::mouseClick(page->CancelButton(), Qt::LeftButton);
          } else {
            QTest::mouseClick(page->NextButton(), Qt::LeftButton);
          }
        },
    };
    // Otherwise on through the three tank mixes' pages: Done on the last
    // one fails, the page stays, and Cancel ends the run.
    if (!cancel) {
      for (int mix = 0; mix < 2; ++mix)
        answers.push_back([](CEditPage* page) { QTest::mouseClick(page->NextButton(), Qt::LeftButton); });
      answers.push_back([this](CEditPage* page) {
        QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        QVERIFY(page->isVisible());
        QCOMPARE(messages_.messages.size(), size_t(1));
        OnModal<CCancelDialog>([](CCancelDialog* question) {
          QTest::mouseClick(question->YesButton(), Qt::LeftButton);
        });
        QTest::mouseClick(page->CancelButton(), Qt::LeftButton);
      });
    }
    Answer(&answers, &seen);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (!cancel) {
      struct rlimit tight = old;
      tight.rlim_cur = static_cast<rlim_t>(jobBefore.size());
      QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    const bool saved = view->EditFdat();
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!saved);
    QCOMPARE(seen.size(), static_cast<qsizetype>(answers.size()));

    QCOMPARE(ReadAll(path), jobBefore);
    QCOMPARE(view->Document(), document);
    const JobModel& after = document->GetJobData();
    QVERIFY(std::memcmp(&after.customer, &recordBefore.customer, sizeof after.customer) == 0);
    QVERIFY(std::memcmp(&after.applicator, &recordBefore.applicator, sizeof after.applicator) == 0);
    QCOMPARE(ReportText(document, "Customer.Name"), shownBefore);
    QCOMPARE(ReadAll(historyPath_), kHistory);
    // The history in memory was dropped too: the next run does not offer
    // what was typed.
    EditFdatHistory& history = view->History();
    history.SelectSection("DataHistory");
    QCOMPARE(history.Keys("Operators").size(), size_t(1));
    if (cancel) {
      QVERIFY(messages_.messages.empty());
    } else {
      // Which file and why, in the table's words, not the save's own report.
      QCOMPARE(messages_.messages.size(), size_t(1));
      const std::string& text = messages_.messages[0].text;
      QVERIFY2(text.find("could not be saved") != std::string::npos, text.c_str());
      QVERIFY2(text.find(path.toStdString() + ": File too large") != std::string::npos, text.c_str());
      QVERIFY2(text.find("SaveJobRecords") == std::string::npos, text.c_str());
    }
  }

  // A save the job log refuses keeps the corrections: the last page stays
  // open with them, the user hears which file and why in their language,
  // and once the job log takes writing again a second Done saves them.
  void aFailedSaveCanBeDoneAgain_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("told");
    QTest::newRow("the job log cannot grow") << "size limit" << "en"
                                             << "The corrections could not be saved to the job log %1: File too large.";
    QTest::newRow("the job log was moved away, in Spanish")
        << "moved" << "es" << "No se pudieron guardar las correcciones en el archivo del trabajo %1: el archivo no existe.";
  }
  void aFailedSaveCanBeDoneAgain() {
    QFETCH(QString, obstacle);
    QFETCH(QString, language);
    QFETCH(QString, told);
    std::map<uint32_t, std::string> texts;
    struct Table final : KFX_StringTable {
      const std::map<uint32_t, std::string>* texts;
      const char* Find(uint32_t id) const override {
        auto it = texts->find(id);
        return it == texts->end() ? nullptr : it->second.c_str();
      }
    } table;
    table.texts = &texts;
    struct Restore {
      ~Restore() { KFX_SetActiveStrings(nullptr); }
    } restore;
    if (language != "en") {
      QFile file(QStringLiteral(FDAT_SOURCE_DIR "/resources/strings/") + language + ".txt");
      QVERIFY(file.open(QIODevice::ReadOnly));
      for (const QByteArray& line : file.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (line.startsWith('#') || tab < 0) continue;
        texts[line.left(tab).toUInt()] = KFX_Utf8ToWindows1252(line.mid(tab + 1).replace("\\n", "\n").toStdString());
      }
      KFX_SetActiveStrings(&table);
    }
    QString path;
    auto frame = OpenCopy(QStringLiteral("retried.fdat"), &path);
    QVERIFY(frame);
    CFdatViewerView* view = frame->ActiveView();
    const QByteArray jobBefore = ReadAll(path);
    const QString aside = path + QStringLiteral(".aside");

    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto block = [&] {
      if (obstacle == "moved") {
        QVERIFY(QFile::rename(path, aside));
      } else {
        struct rlimit tight = old;
        tight.rlim_cur = static_cast<rlim_t>(jobBefore.size());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
      }
    };
    auto unblock = [&] {
      if (obstacle == "moved") {
        QFile::rename(aside, path);
      } else {
        ::setrlimit(RLIMIT_FSIZE, &old);
      }
    };
    struct Unblock {
      std::function<void()> unblock;
      ~Unblock() { unblock(); }
    } unblockAtTheEnd{unblock};
    std::string toldText;
    QStringList seen;
    std::vector<std::function<void(CEditPage*)>> answers = {
        [](CEditPage* page) {
          Type(Control(page, 1042), QStringLiteral("Retry Farms"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
        [](CEditPage* page) {
          // Product 3 is no tank mix: two ingredients pages follow.
          ClickBox(Control<QCheckBox>(page, 18022 + 12 + 5));
          Type(Control(page, 18022 + 12 + 1), QStringLiteral("Prairie Ag"));
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
        [](CEditPage* page) { QTest::mouseClick(page->NextButton(), Qt::LeftButton); },
        [&](CEditPage* page) {
          Type(Control(page, 18060), QStringLiteral("1:7"));
          block();
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
          unblock();
          QVERIFY(page->isVisible());
          QCOMPARE(Control<QLineEdit>(page, 18060)->text(), QStringLiteral("1:7"));
          QCOMPARE(messages_.messages.size(), size_t(1));
          toldText = messages_.messages[0].text;
          QCOMPARE(ReadAll(path), jobBefore);
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        },
    };
    Answer(&answers, &seen);
    const bool saved = view->EditFdat();
    QVERIFY(saved);
    QCOMPARE(seen, (QStringList{"data", "products", "ingredients 1", "ingredients 2"}));
    QCOMPARE(QString::fromStdString(KFX_Windows1252ToUtf8(toldText)).section('\n', 0, 0), told.arg(path));
    QCOMPARE(messages_.messages.size(), size_t(1));

    // The second Done saved everything the pages held.
    QVERIFY(ReadAll(path).size() > jobBefore.size());
    const JobModel& after = view->Document()->GetJobData();
    QCOMPARE(std::string(after.customer.name), std::string("Retry Farms"));
    QCOMPARE(std::string(after.products[2].manufacturer), std::string("Prairie Ag"));
    QCOMPARE(std::string(after.products[1].ingredients[0].ratio), std::string("1:7"));
    QVERIFY(ReadAll(historyPath_).contains("<Name>Retry Farms</Name>"));
  }

  void resetHistoryAsksFirst() {
    QString path;
    auto frame = OpenCopy(QStringLiteral("reset.fdat"), &path);
    QVERIFY(frame);
    QAction* reset = frame->Action(cmd::kResetHistory);
    QVERIFY(reset->isEnabled());
    for (bool yes : {false, true}) {
      OnModal<CCancelDialog>([yes](CCancelDialog* question) {
        QCOMPARE(question->Question()->text(), QStringLiteral("Are you sure you want to reset the history file?"));
        QTest::mouseClick(yes ? question->YesButton() : question->NoButton(), Qt::LeftButton);
      });
      reset->trigger();
      EditFdatHistory& history = frame->ActiveView()->History();
      history.SelectSection("DataHistory");
      QCOMPARE(history.Keys("Operators").size(), size_t(yes ? 0 : 1));
      QCOMPARE(ReadAll(historyPath_).contains("IA-555"), !yes);
    }
  }

  void aNewReportHasNoJobDataToEdit() {
    auto frame = std::make_unique<CFdatViewerMDI>(profile_);
    frame->show();
    QVERIFY(!frame->Action(cmd::kEditFdat)->isEnabled());
    QVERIFY(frame->NewDocument(2));
    QApplication::processEvents();
    frame->UpdateCommandUi();
    QVERIFY(!frame->Action(cmd::kEditFdat)->isEnabled());
    QVERIFY(!frame->ActiveView()->EditFdat());
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EditFdatTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "edit_fdat_test.moc"
