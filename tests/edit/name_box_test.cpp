// The name boxes of the edit wizard's pages, driven through their real
// widgets with a history that knows the job's names with other data beside
// them: only a pick from a list (the drop-down list with the mouse or the
// keyboard, or the completions) fills the fields beside a box; leaving the
// box keeps what the user typed, letter case and all; text the job log
// cannot store is marked and refused. Also: the buttons' access keys, and
// the names the report gives repeated products.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/string_table.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_wizard.h"
#include "jobdata/job_rules.h"
#include "platform/windows1252.h"
#include "tests/support/widget_driving.h"

namespace {

using fdattest::Control;
using fdattest::g_missedDialog;
using fdattest::OnModal;
using fdattest::Text;
using fdattest::Type;

template <std::size_t N>
void Put(char (&field)[N], const QString& text) {
  const std::string bytes = KFX_Utf8ToWindows1252(text.toStdString());
  std::memset(field, 0, N);
  std::strncpy(field, bytes.c_str(), N - 1);
}

template <std::size_t N>
QString Get(const char (&field)[N]) {
  return QString::fromStdString(KFX_Windows1252ToUtf8(std::string(field, strnlen(field, N))));
}

QStringList Strings(const std::vector<std::string>& keys) {
  QStringList out;
  for (const std::string& key : keys) out.append(QString::fromStdString(KFX_Windows1252ToUtf8(key)));
  return out;
}

enum Page { kDataPage, kProductsPage, kIngredientsPage };

// A name box, the history entry the history holds under `key` (the values of
// the fields beside the box as a pick fills them) and what the job's record
// holds beside the same name. A decoy entry sorts before the key.
struct NameBox {
  const char* label;
  Page page;
  int id;
  const char* section;
  const char* list;
  QString key;
  QString prefix;  // the start of the key, a name of its own
  QStringList remembered;
  QStringList own;
  // The history field that accepting the page updates, and where its value
  // is in the lists above (-1: the list has none).
  const char* field;
  int fieldIndex;
};

const NameBox kBoxes[] = {
    {"customer", kDataPage, 1042, "DataHistory", "Customers", "Smith Farms", "Smith", {"OLD ADDRESS", "OLD-1"},
     {"1 Real Road", "C-100"}, "Address", 0},
    {"operator", kDataPage, 1045, "DataHistory", "Operators", "Ann Lopez", "Ann", {"OLD OPERATOR ROAD", "L-OLD"},
     {"2 Real Road", "L-200"}, "Address", 0},
    {"field", kDataPage, 1048, "DataHistory", "Fields", "North 40", "North", {"S-OLD", "OLD COUNTY", "OLD TOWN"},
     {"S12", "Story", "Lafayette"}, "Section", 0},
    {"tip size", kDataPage, 1057, "DataHistory", "Miscs", "XR8004", "XR80", {}, {}, nullptr, -1},
    {"product", kProductsPage, 18022, "ProductHistory", "Products", "Atrazine 4L", "Atrazine",
     {"Wrong Maker", "EPA-WRONG", "Wrong pests", "T-WRONG"}, {"Right Maker", "EPA 100-1", "Broadleaf weeds", "T-1"},
     "EpaNumber", 1},
    {"mix", kIngredientsPage, 18055, "IngredientsHistory", "Mixes", "Fall Mix", "Fall",
     {"Atrazine 4L", "Wrong Maker", "EPA-WRONG", "Wrong pests", "1:9"},
     {"Own Part", "Right Maker", "EPA 100-1", "Broadleaf weeds", "1:2"}, "Ingredient1", 0},
    {"ingredient", kIngredientsPage, 18056, "IngredientsHistory", "Ingredients", "Atrazine 4L", "Atrazine",
     {"Wrong Maker", "EPA-WRONG", "Wrong pests", "1:9"}, {"Right Maker", "EPA 100-1", "Broadleaf weeds", "1:2"},
     "EpaNumber", 1},
};

const QString kDecoy = QStringLiteral("A1 Decoy");

// The name in the record and the fields beside its box, in the order of
// NameBox::own.
QString Name(const NameBox& box, const JobModel& r) {
  switch (box.id) {
    case 1042: return Get(r.customer.name);
    case 1045: return Get(r.applicator.name);
    case 1048: return Get(r.fieldInfo.name);
    case 1057: return Get(r.misc.tipSize);
    case 18022:
    case 18055: return Get(r.products[0].name);
    default: return Get(r.products[0].ingredients[0].name);
  }
}

QStringList Beside(const NameBox& box, const JobModel& r) {
  const FDAT_PRODUCT_INFORMATION& p = r.products[0];
  const FDAT_INGREDIENT& g = p.ingredients[0];
  switch (box.id) {
    case 1042: return {Get(r.customer.address), Get(r.customer.number)};
    case 1045: return {Get(r.applicator.address), Get(r.applicator.licence)};
    case 1048: return {Get(r.fieldInfo.section), Get(r.fieldInfo.county), Get(r.fieldInfo.township)};
    case 1057: return {};
    case 18022: return {Get(p.manufacturer), Get(p.epaNumber), Get(p.targetPests), Get(p.tankNumber)};
    case 18055: return {Get(g.name), Get(g.manufacturer), Get(g.epaNumber), Get(g.targetPests), Get(g.ratio)};
    default: return {Get(g.manufacturer), Get(g.epaNumber), Get(g.targetPests), Get(g.ratio)};
  }
}

// A job that holds the box's name with its own data beside it, and nothing
// else for the page to remember.
JobModel MakeRecord(const NameBox& box) {
  JobModel r;
  r.loaded = true;
  r.products.resize(1);
  r.jobClose.productCount = 1;
  FDAT_PRODUCT_INFORMATION& p = r.products[0];
  FDAT_INGREDIENT& g = p.ingredients[0];
  const QStringList& o = box.own;
  switch (box.id) {
    case 1042: Put(r.customer.name, box.key), Put(r.customer.address, o[0]), Put(r.customer.number, o[1]); break;
    case 1045:
      Put(r.applicator.name, box.key), Put(r.applicator.address, o[0]), Put(r.applicator.licence, o[1]);
      break;
    case 1048:
      Put(r.fieldInfo.name, box.key), Put(r.fieldInfo.section, o[0]), Put(r.fieldInfo.county, o[1]);
      Put(r.fieldInfo.township, o[2]);
      break;
    case 1057: Put(r.misc.tipSize, box.key); break;
    case 18022:
      Put(p.name, box.key), Put(p.manufacturer, o[0]), Put(p.epaNumber, o[1]), Put(p.targetPests, o[2]);
      Put(p.tankNumber, o[3]);
      break;
    case 18055:
      p.isMix = 1;
      Put(p.name, box.key), Put(g.name, o[0]), Put(g.manufacturer, o[1]), Put(g.epaNumber, o[2]);
      Put(g.targetPests, o[3]), Put(g.ratio, o[4]);
      break;
    default:
      p.isMix = 1;
      Put(p.name, "Tank"), Put(g.name, box.key), Put(g.manufacturer, o[0]), Put(g.epaNumber, o[1]);
      Put(g.targetPests, o[2]), Put(g.ratio, o[3]);
      break;
  }
  return r;
}

std::string Bytes(const QString& text) { return KFX_Utf8ToWindows1252(text.toStdString()); }

using Fields = std::vector<std::pair<const char*, QString>>;

// Adds an entry with its fields (name, value) to a list of the current section.
void Remember(EditFdatHistory& h, const char* list, const char* entry, const char* const* table, int first, int last,
              const QString& key, const Fields& fields) {
  h.AddEntry(list, entry, table, Bytes(key).c_str(), first, last);
  for (const auto& [field, value] : fields) h.UpdateField(list, Bytes(key).c_str(), field, Bytes(value).c_str());
}

// The history: the decoy and the box's key with the remembered data.
void FillHistory(EditFdatHistory& h, const NameBox& box) {
  using namespace history_fields;
  h.SelectSection(box.section);
  const QStringList& m = box.remembered;
  for (const QString& key : {kDecoy, box.key}) {
    const bool real = key == box.key;
    auto v = [&](int i) { return real ? m[i] : QString(); };
    switch (box.id) {
      case 1042: Remember(h, "Customers", "Customer", kData, 1, 3, key, Fields{{"Address", v(0)}, {"Number", v(1)}}); break;
      case 1045: Remember(h, "Operators", "Operator", kData, 4, 6, key, Fields{{"Address", v(0)}, {"Number", v(1)}}); break;
      case 1048:
        Remember(h, "Fields", "Field", kData, 7, 10, key,
                 Fields{{"Section", v(0)}, {"County", v(1)}, {"Township", v(2)}});
        break;
      case 1057: Remember(h, "Miscs", "Misc", kData, 16, 16, key, Fields{}); break;
      case 18022:
        Remember(h, "Products", "Product", kProduct, 1, 6, key,
                 {{"Manufacturer", v(0)}, {"EpaNumber", v(1)}, {"TargetPests", v(2)}, {"NH3TankNumber", v(3)},
                  {"ProductMix", "False"}});
        break;
      case 18055:
        Remember(h, "Mixes", "Ingredient", kMix, 1, 6, key, {{"Ingredient1", real ? m[0] : kDecoy}});
        if (real) {
          Remember(h, "Ingredients", "Ingredient", kIngredient, 1, 5, m[0],
                   {{"Manufacturer", m[1]}, {"EpaNumber", m[2]}, {"TargetPests", m[3]}, {"Ratio", m[4]}});
        }
        break;
      default:
        Remember(h, "Ingredients", "Ingredient", kIngredient, 1, 5, key,
                 {{"Manufacturer", v(0)}, {"EpaNumber", v(1)}, {"TargetPests", v(2)}, {"Ratio", v(3)}});
        break;
    }
  }
}

// Another name: letters of the other case.
QString Recased(const QString& key) { return key.toUpper() == key ? key.toLower() : key.toUpper(); }

// The pages of one report view on a history file of their own.
struct Pages {
  QTemporaryDir dir;
  std::unique_ptr<EditFdatHistory> history;
  CEditFdatDataDialog data;
  CEditProductsDataDialog products;
  CEditIngredientsDataDialog ingredients;

  Pages() : history(std::make_unique<EditFdatHistory>(dir.filePath("fdatviewer.xml").toStdString())) {
    for (CEditPage* page : {static_cast<CEditPage*>(&data), static_cast<CEditPage*>(&products),
                            static_cast<CEditPage*>(&ingredients)})
      page->SetHistory(history.get());
  }
  CEditPage& Load(Page which, const JobModel& record) {
    switch (which) {
      case kDataPage: data.SetRecord(record); return data;
      case kProductsPage: products.SetRecord(record, {}); return products;
      default: ingredients.SetProduct(record, {}, 0); return ingredients;
    }
  }
};

// A line edit of the page beside the box, to click into.
QLineEdit* Elsewhere(CEditPage* page, Page which) {
  return Control<QLineEdit>(page, which == kDataPage ? 1060 : which == kProductsPage ? 18022 + 3 : 18060);
}

// Moves the current item of an open list down until it is `text`, as the
// user does with the arrow key; false when it never gets there.
bool DownTo(QAbstractItemView* list, const QString& text) {
  for (int guard = 0; guard < 8; ++guard) {
    if (list->currentIndex().data().toString() == text) return true;
    QTest::keyClick(list, Qt::Key_Down);
  }
  return list->currentIndex().data().toString() == text;
}

// Where the keyboard's keys go: the open list of completions, else the
// control with the focus.
QWidget* KeyTarget() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup ? popup : QApplication::focusWidget();
}

bool Marked(QWidget* field, CEditPage* page) {
  return field->palette().color(QPalette::Base) != page->palette().color(QPalette::Base);
}

// The characters of the text typed that the job log cannot store.
const QString kUnstorable = QString::fromUtf8("Łódź 日本");
const QStringList kUnstorableCharacters = {QString::fromUtf8("Ł"), QString::fromUtf8("ź"), QString::fromUtf8("日"),
                                           QString::fromUtf8("本")};

bool NamesEvery(const QString& text, const QStringList& characters) {
  for (const QString& c : characters) {
    if (!text.contains(c)) return false;
  }
  return !text.contains(QString::fromUtf8("ó"));
}

}  // namespace

class NameBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    g_missedDialog = false;
    KFX_SetActiveStrings(nullptr);
  }
  void cleanup() {
    QVERIFY(!g_missedDialog);
    KFX_SetActiveStrings(nullptr);
  }

  // Every name box of every page, each way of leaving it or picking in it.
  // The history knows the job's name with other data; what the accepted
  // page holds, and what the history then keeps, tell whether the fields
  // beside the box were filled.
  void onlyAPickFillsTheFieldsBeside_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("action");
    for (int b = 0; b < int(std::size(kBoxes)); ++b) {
      for (const char* action : {"tab", "click elsewhere", "next without a choice", "mouse in the drop-down",
                                 "keyboard in the drop-down", "pick a completion", "re-cased name", "prefix name",
                                 "text the job log cannot store"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kBoxes[b].label, action))) << b << QString(action);
      }
    }
  }
  void onlyAPickFillsTheFieldsBeside() {
    QFETCH(int, box);
    QFETCH(QString, action);
    const NameBox& b = kBoxes[box];
    Pages pages;
    FillHistory(*pages.history, b);
    CEditPage& page = pages.Load(b.page, MakeRecord(b));

    // What the user ends with in the box, and whether the fields beside it
    // are the history's.
    QString name = b.key;
    bool filled = false;
    QStringList keys = {kDecoy, b.key};
    if (action == "mouse in the drop-down" || action == "keyboard in the drop-down" || action == "pick a completion")
      filled = true;
    if (action == "re-cased name") name = keys[1] = Recased(b.key);
    if (action == "prefix name") keys.append(name = b.prefix);
    if (action == "text the job log cannot store") keys.append(name = QStringLiteral("Lodz"));

    bool refused = false;
    QString refusal;
    OnModal<CEditPage>([&](CEditPage* shown) {
      auto* combo = Control<QComboBox>(shown, b.id);
      QVERIFY(combo);
      QLineEdit* edit = combo->lineEdit();
      // Focus needs the page to be the active window, which a busy machine
      // may take a moment to make it.
      shown->activateWindow();
      static_cast<void>(QTest::qWaitForWindowActive(shown));
      combo->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(combo->hasFocus());
      if (action == "tab") {
        QTest::keyClick(KeyTarget(), Qt::Key_Tab);
        QVERIFY(!combo->hasFocus());
      } else if (action == "click elsewhere") {
        QTest::mouseClick(Elsewhere(shown, b.page), Qt::LeftButton);
        QVERIFY(!combo->hasFocus());
      } else if (action == "mouse in the drop-down") {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QVERIFY(list->isVisible());
        const QModelIndex item = list->model()->index(combo->findText(b.key), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(item).center());
        QVERIFY(!list->isVisible());
      } else if (action == "keyboard in the drop-down") {
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = combo->view();
        QVERIFY(list->isVisible());
        QVERIFY(DownTo(list, b.key));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->isVisible());
      } else if (action == "pick a completion") {
        Type(combo, b.prefix);
        QAbstractItemView* completions = combo->completer()->popup();
        QVERIFY(completions && completions->isVisible());
        QCOMPARE(Text(combo), b.prefix);
        QVERIFY(DownTo(completions, b.key));
        QTest::keyClick(completions, Qt::Key_Return);
      } else if (action == "re-cased name" || action == "prefix name") {
        Type(combo, name);
        QTest::keyClick(KeyTarget(), Qt::Key_Tab);
        QCOMPARE(Text(combo), name);
      } else if (action == "text the job log cannot store") {
        Type(combo, kUnstorable);
        QCOMPARE(Text(combo), kUnstorable);
        auto* note = shown->findChild<QLabel*>(QStringLiteral("unstorable"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QVERIFY2(NamesEvery(note->text(), kUnstorableCharacters), qPrintable(note->text()));
        QVERIFY(Marked(combo, shown));
        QVERIFY2(NamesEvery(combo->toolTip(), kUnstorableCharacters), qPrintable(combo->toolTip()));
        OnModal<QMessageBox>([&](QMessageBox* box) {
          refusal = box->text();
          QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(shown->NextButton(), Qt::LeftButton);
        refused = shown->isVisible();
        QVERIFY(refused);
        // The typing cursor goes to the field (once the page is active again).
        QVERIFY(shown->focusWidget() == combo || shown->focusWidget() == edit);
        Type(combo, name);
        QVERIFY(!note->isVisible());
        QVERIFY(!Marked(combo, shown));
        QVERIFY(combo->toolTip().isEmpty());
      }
      QTest::mouseClick(shown->NextButton(), Qt::LeftButton);
    });
    QCOMPARE(page.exec(), int(CEditPage::kNext));
    if (action == "text the job log cannot store") {
      QVERIFY(refused);
      QVERIFY2(NamesEvery(refusal, kUnstorableCharacters), qPrintable(refusal));
    }

    const JobModel& accepted = page.GetRecord();
    QCOMPARE(Name(b, accepted), name);
    QCOMPARE(Beside(b, accepted), filled ? b.remembered : b.own);
    EditFdatHistory& history = *pages.history;
    history.SelectSection(b.section);
    QCOMPARE(Strings(history.Keys(b.list)), keys);
    if (b.fieldIndex >= 0) {
      const QStringList& kept = filled ? b.remembered : b.own;
      QCOMPARE(QString::fromStdString(KFX_Windows1252ToUtf8(
                   history.LookupByKey(b.list, b.field, Bytes(name).c_str()))),
               kept[b.fieldIndex]);
      if (name != b.key && keys.contains(b.key)) {
        // The entry of the name the user did not mean stays as it was.
        QCOMPARE(QString::fromStdString(KFX_Windows1252ToUtf8(
                     history.LookupByKey(b.list, b.field, Bytes(b.key).c_str()))),
                 b.remembered[b.fieldIndex]);
      }
    }
  }

  // Closing the completions without a pick puts back what was typed: moving
  // through them showed each in the box, but nothing is filled.
  void closingTheCompletionsKeepsTheTypedText_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
  }
  void closingTheCompletionsKeepsTheTypedText() {
    QFETCH(int, key);
    const NameBox& b = kBoxes[0];
    Pages pages;
    FillHistory(*pages.history, b);
    CEditPage& page = pages.Load(b.page, MakeRecord(b));
    page.show();
    auto* combo = Control<QComboBox>(&page, b.id);
    Type(combo, QStringLiteral("smi"));
    QAbstractItemView* completions = combo->completer()->popup();
    QVERIFY(completions && completions->isVisible());
    QVERIFY(DownTo(completions, b.key));
    QTest::keyClick(completions, Qt::Key(key));
    QVERIFY(!completions->isVisible());
    QCOMPARE(Text(combo), QStringLiteral("smi"));
    QCOMPARE(Text(Control(&page, 1044)), b.own[1]);
    page.hide();
  }

  // Every kind of text field refuses what the job log cannot store: the
  // field is marked while it holds such characters, the page names them,
  // and Next takes the page only once they are gone.
  void everyTextFieldRefusesWhatTheJobLogCannotStore_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("id");
    QTest::newRow("job data: a line edit") << int(kDataPage) << 1060;
    QTest::newRow("job data: a multi-line edit") << int(kDataPage) << 1043;
    QTest::newRow("job data: the notes") << int(kDataPage) << 1058;
    QTest::newRow("job data: the observation time") << int(kDataPage) << 1059;
    QTest::newRow("products: target pests") << int(kProductsPage) << 18022 + 3;
    QTest::newRow("ingredients: manufacturer") << int(kIngredientsPage) << 18057;
  }
  void everyTextFieldRefusesWhatTheJobLogCannotStore() {
    QFETCH(int, page);
    QFETCH(int, id);
    Pages pages;
    JobModel record = MakeRecord(kBoxes[page == kDataPage ? 0 : page == kProductsPage ? 4 : 6]);
    CEditPage& shown = pages.Load(Page(page), record);
    const JobModel before = shown.GetRecord();
    shown.show();
    QWidget* field = Control(&shown, id);
    QVERIFY(field);
    auto* note = shown.findChild<QLabel*>(QStringLiteral("unstorable"));
    QVERIFY(note);
    QVERIFY(!note->isVisible());
    // Within the limit of the shortest field (8 characters).
    const QString typed = QString::fromUtf8("Ł 日€");
    Type(field, typed);
    QVERIFY(note->isVisible());
    QVERIFY2(NamesEvery(note->text(), {QString::fromUtf8("Ł"), QString::fromUtf8("日")}), qPrintable(note->text()));
    QVERIFY(!note->text().contains(QString::fromUtf8("€")));
    QVERIFY(Marked(field, &shown));
    QVERIFY(field->toolTip().contains(QString::fromUtf8("日")));
    QString refusal;
    OnModal<QMessageBox>([&](QMessageBox* box) {
      refusal = box->text();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(shown.NextButton(), Qt::LeftButton);
    QVERIFY(shown.isVisible());
    QVERIFY(refusal.contains(QString::fromUtf8("Ł")));
    // Nothing of the page reached its record.
    QVERIFY(std::memcmp(&shown.GetRecord().customer, &before.customer, sizeof before.customer) == 0);
    QVERIFY(std::memcmp(&shown.GetRecord().weather, &before.weather, sizeof before.weather) == 0);
    QVERIFY(std::memcmp(&shown.GetRecord().products[0], &before.products[0], sizeof before.products[0]) == 0);

    Type(field, QString::fromUtf8("L x€"));
    QVERIFY(!note->isVisible());
    QVERIFY(!Marked(field, &shown));
    QVERIFY(field->toolTip().isEmpty());
    QTest::mouseClick(shown.NextButton(), Qt::LeftButton);
    QVERIFY(!shown.isVisible());
    const JobModel& after = shown.GetRecord();
    const std::map<int, QString> stored = {
        {1060, Get(after.weather.temperature)},      {1043, Get(after.customer.address)},
        {1058, Get(after.misc.notes)},               {1059, Get(after.weather.observationTime)},
        {18025, Get(after.products[0].targetPests)}, {18057, Get(after.products[0].ingredients[0].manufacturer)},
    };
    QCOMPARE(stored.at(id), QString::fromUtf8("L x€"));
  }

  // Back, Next (or Done) and Cancel have access keys, in every language,
  // none taken twice on a page; the keys press their buttons.
  void buttonsHaveAccessKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("es") << "es";
    QTest::newRow("pt_BR") << "pt_BR";
  }
  void buttonsHaveAccessKeys() {
    QFETCH(QString, language);
    // The language files as the language libraries hold them.
    std::map<uint32_t, std::string> texts;
    QFile file(QStringLiteral(FDAT_SOURCE_DIR "/resources/strings/") + language + ".txt");
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
      const int tab = line.indexOf('\t');
      if (line.startsWith('#') || tab < 0) continue;
      texts[line.left(tab).toUInt()] = KFX_Utf8ToWindows1252(line.mid(tab + 1).replace("\\n", "\n").toStdString());
    }
    struct Table final : KFX_StringTable {
      const std::map<uint32_t, std::string>* texts;
      const char* Find(uint32_t id) const override {
        auto it = texts->find(id);
        return it == texts->end() ? nullptr : it->second.c_str();
      }
    } table;
    table.texts = &texts;
    KFX_SetActiveStrings(&table);

    Pages pages;
    JobModel record = MakeRecord(kBoxes[5]);  // one tank mix
    record.products.resize(2);
    record.jobClose.productCount = 2;
    Put(record.products[1].name, "Beta");
    for (CEditPage* page : {static_cast<CEditPage*>(&pages.data), static_cast<CEditPage*>(&pages.products),
                            static_cast<CEditPage*>(&pages.ingredients)}) {
      pages.Load(page == &pages.data ? kDataPage : page == &pages.products ? kProductsPage : kIngredientsPage, record);
      for (bool last : {false, true}) {
        if (page == &pages.products) {
          record.products[0].isMix = last ? 0 : 1;
          pages.products.SetRecord(record, {});
        }
        if (page == &pages.ingredients) {
          record.products[0].isMix = 1;
          record.products[1].isMix = last ? 0 : 1;
          pages.ingredients.SetProduct(record, {}, 0);
        }
        // Every access key of the page: its buttons', and its labels' and
        // boxes' if they have any.
        QStringList keys;
        auto note = [&keys](const QString& text) {
          const QKeySequence key = QKeySequence::mnemonic(text);
          if (!key.isEmpty()) keys.append(key.toString());
        };
        for (QPushButton* button : {page->BackButton(), page->NextButton(), page->CancelButton()}) {
          QVERIFY2(!QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(button->text()));
        }
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) note(button->text());
        for (QLabel* label : page->findChildren<QLabel*>()) note(label->text());
        for (QGroupBox* group : page->findChildren<QGroupBox*>()) note(group->title());
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
      }
    }

    // The keys press the buttons: on the products page Back, then Next, then
    // Cancel, whose question is answered No, then Next.
    record.products[0].isMix = 0;
    QList<int> results;
    bool asked = false;
    auto press = [](CEditPage* page, QPushButton* button) {
      QTest::keySequence(page, QKeySequence::mnemonic(button->text()));
    };
    for (const char* which : {"back", "next", "cancel"}) {
      pages.products.SetRecord(record, {});
      OnModal<CEditPage>([&, which](CEditPage* page) {
        if (std::strcmp(which, "back") == 0) press(page, page->BackButton());
        if (std::strcmp(which, "next") == 0) press(page, page->NextButton());
        if (std::strcmp(which, "cancel") == 0) {
          // The key clicks the button as the mouse would, a moment later.
          OnModal<CCancelDialog>([&](CCancelDialog* question) {
            asked = true;
            OnModal<CEditPage>([](CEditPage* kept) { QTest::mouseClick(kept->NextButton(), Qt::LeftButton); });
            QTest::mouseClick(question->NoButton(), Qt::LeftButton);
          });
          press(page, page->CancelButton());
        }
      });
      results.append(pages.products.exec());
    }
    QCOMPARE(results, (QList<int>{CEditPage::kBack, CEditPage::kNext, CEditPage::kNext}));
    QVERIFY(asked);
  }

  // A job whose products repeat a name: the report tells them apart as
  // "Name(2)", but the pages show the name the job log holds, store it, and
  // the history learns only that name, for the product and for the mix.
  void repeatedProductNamesStayTheirOwn() {
    Pages pages;
    JobModel record;
    record.loaded = true;
    record.products.resize(3);
    record.jobClose.productCount = 3;
    for (int i = 0; i < 3; ++i) Put(record.products[i].name, i < 2 ? "Fall Mix" : "Fall Mix(2)");
    record.products[1].isMix = 1;
    // As the loader makes them.
    for (int i = 1; i < 3; ++i) FDAT_MakeProductNameUnique(record.products, i);
    QCOMPARE(Get(record.products[1].name), QStringLiteral("Fall Mix(2)"));
    QCOMPARE(Get(record.products[2].name), QStringLiteral("Fall Mix(2)(3)"));

    QStringList shown;
    OnModal<CEditPage>([&](CEditPage* data) {
      OnModal<CEditPage>([&](CEditPage* products) {
        for (int i = 0; i < 3; ++i) shown.append(Text(Control(products, 18022 + 6 * i)));
        OnModal<CEditPage>([&](CEditPage* ingredients) {
          shown.append(Text(Control(ingredients, 18055)));
          QTest::mouseClick(ingredients->NextButton(), Qt::LeftButton);
        });
        QTest::mouseClick(products->NextButton(), Qt::LeftButton);
      });
      QTest::mouseClick(data->NextButton(), Qt::LeftButton);
    });
    QCOMPARE(RunEditWizard(record, {}, *pages.history, pages.data, pages.products, pages.ingredients),
             EditWizardResult::Completed);
    QCOMPARE(shown, (QStringList{"Fall Mix", "Fall Mix", "Fall Mix(2)", "Fall Mix"}));
    QCOMPARE(Get(record.products[1].name), QStringLiteral("Fall Mix"));
    QCOMPARE(Get(record.products[2].name), QStringLiteral("Fall Mix(2)"));
    EditFdatHistory& history = *pages.history;
    history.SelectSection("ProductHistory");
    QCOMPARE(Strings(history.Keys("Products")), (QStringList{"Fall Mix", "Fall Mix(2)"}));
    history.SelectSection("IngredientsHistory");
    QCOMPARE(Strings(history.Keys("Mixes")), QStringList{"Fall Mix"});
  }
};

QTEST_MAIN(NameBoxTest)
#include "name_box_test.moc"
