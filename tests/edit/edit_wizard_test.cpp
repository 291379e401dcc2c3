// The edit wizard's pages driven through their real widgets, on a history
// file in a temporary folder: the run with Next, Back and Cancel, the enable
// rules of the products page, the history lists and what accepting a page
// stores, the record's 8-bit texts at their limits, the cancel question, and
// every page in English and Spanish.
//
// With FDAT_DIALOG_PICTURES set to a folder, each page is also saved there
// as a PNG, as the user sees it.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_wizard.h"
#include "platform/windows1252.h"
#include "tests/support/widget_driving.h"

namespace {

using fdattest::Choose;
using fdattest::ClickBox;
using fdattest::Control;
using fdattest::g_missedDialog;
using fdattest::OnModal;
using fdattest::Text;
using fdattest::Type;

// Saves a picture of `widget` when pictures are asked for.
void Picture(QWidget* widget, const QString& name) {
  const QByteArray folder = qgetenv("FDAT_DIALOG_PICTURES");
  if (folder.isEmpty()) return;
  widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + ".png");
}


QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
  return items;
}

template <std::size_t N>
void Put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

// The bytes of a record field up to its terminator, never past its size.
template <std::size_t N>
QByteArray Field(const char (&field)[N]) {
  return QByteArray(field, static_cast<int>(strnlen(field, N)));
}

// A job with `count` products named Alpha, Beta, ...; the products in
// `mixes` (0-based) are tank mixes.
JobModel MakeRecord(int count, std::initializer_list<int> mixes = {}) {
  static const char* const kNames[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
  JobModel record;
  record.loaded = true;
  Put(record.customer.name, "Smith Farms");
  Put(record.customer.address, "1 Road\nSpringfield");
  Put(record.customer.number, "C-7");
  Put(record.applicator.name, "Ann Operator");
  Put(record.fieldInfo.name, "North 40");
  Put(record.misc.tipSize, "XR8004");
  Put(record.weather.temperature, "21 \xB0" "C");
  record.products.resize(count);
  for (int i = 0; i < count; ++i) {
    Put(record.products[i].name, kNames[i]);
    Put(record.products[i].manufacturer, "Maker");
  }
  for (int p : mixes) record.products[p].isMix = 1;
  record.jobClose.productCount = count;
  return record;
}

bool SameRecord(const JobModel& a, const JobModel& b) {
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  if (a.products.size() != b.products.size()) return false;
  for (std::size_t i = 0; i < a.products.size(); ++i) {
    if (!same(a.products[i], b.products[i])) return false;
  }
  return same(a.customer, b.customer) && same(a.applicator, b.applicator) && same(a.fieldInfo, b.fieldInfo) &&
         same(a.fieldCondition, b.fieldCondition) && same(a.misc, b.misc) && same(a.weather, b.weather) &&
         same(a.productChain, b.productChain);
}

// A string table read from one of the language files, for the pages in
// another language.
class FileStrings final : public KFX_StringTable {
 public:
  explicit FileStrings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.isEmpty() || line.startsWith('#')) continue;
      const int tab = line.indexOf('\t');
      if (tab < 0) continue;
      QByteArray text = line.mid(tab + 1);
      text.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\");
      texts_[line.left(tab).toUInt()] = KFX_Utf8ToWindows1252(text.toStdString());
    }
  }
  const char* Find(uint32_t id) const override {
    auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : it->second.c_str();
  }
  bool Empty() const { return texts_.empty(); }

 private:
  std::map<uint32_t, std::string> texts_;
};

// The pages of one report view and its history, on a fresh history file.
struct Wizard {
  QTemporaryDir dir;
  std::unique_ptr<EditFdatHistory> history;
  CEditFdatDataDialog data;
  CEditProductsDataDialog products;
  CEditIngredientsDataDialog ingredients;

  Wizard() : history(std::make_unique<EditFdatHistory>(dir.filePath("fdatviewer.xml").toStdString())) {
    for (CEditPage* page : Pages()) page->SetHistory(history.get());
  }
  std::vector<CEditPage*> Pages() { return {&data, &products, &ingredients}; }
  EditWizardResult Run(JobModel& record, const JobFacts& facts = {}) {
    return RunEditWizard(record, facts, *history, data, products, ingredients);
  }
};

// Accepts a page on its own, as the wizard does: shown, Next clicked.
void Accept(CEditPage* page) {
  page->show();
  QTest::mouseClick(page->NextButton(), Qt::LeftButton);
}

// What the run test notes about a page when it shows: its number, the
// product number on an ingredients page, and the label of button 1.
QString Describe(CEditPage* page) {
  QString name = page->objectName();
  if (auto* ingredients = qobject_cast<CEditIngredientsDataDialog*>(page)) {
    name += '#' + ingredients->ProductNumber()->text();
  }
  return name + ':' + QString(page->NextButton()->text()).remove(QLatin1Char('&'));
}

}  // namespace

class EditWizardTest : public QObject {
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

  // The run's order of pages for each way through it. Each action works on
  // the page showing: "next" types a change on the page and accepts it,
  // "back", "cancel" (answered Yes), "keep" (Cancel answered No: the page
  // stays), "escape" (Escape on the page, Escape on the question: the page
  // stays).
  void runGoesThroughThePagesInOrder_data() {
    QTest::addColumn<QList<int>>("mixes");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("completed");
    const QStringList none;
    QTest::newRow("no tank mix: the products page is the last")
        << QList<int>{} << QStringList{"next", "next"} << QStringList{"178:Next", "18006:Done"} << true;
    QTest::newRow("one page per tank mix, Done on the last")
        << QList<int>{0, 2} << QStringList{"next", "next", "next", "next"}
        << QStringList{"178:Next", "18006:Next", "183#1:Next", "183#3:Done"} << true;
    QTest::newRow("Back on the first ingredients page: products page")
        << QList<int>{1} << QStringList{"next", "next", "back", "next", "next"}
        << QStringList{"178:Next", "18006:Next", "183#2:Done", "18006:Next", "183#2:Done"} << true;
    QTest::newRow("Back on a later ingredients page: the earlier tank mix")
        << QList<int>{0, 3} << QStringList{"next", "next", "next", "back", "next", "next"}
        << QStringList{"178:Next", "18006:Next", "183#1:Next", "183#4:Done", "183#1:Next", "183#4:Done"} << true;
    QTest::newRow("Back on the products page: job data page")
        << QList<int>{} << QStringList{"next", "back", "next", "next"}
        << QStringList{"178:Next", "18006:Done", "178:Next", "18006:Done"} << true;
    QTest::newRow("No and Escape keep the page")
        << QList<int>{0} << QStringList{"keep", "escape", "next", "keep", "next", "escape", "next"}
        << QStringList{"178:Next", "178:Next", "178:Next", "18006:Next", "18006:Next", "183#1:Done", "183#1:Done"}
        << true;
    QTest::newRow("cancel on the job data page") << QList<int>{} << QStringList{"cancel"} << QStringList{"178:Next"}
                                                 << false;
    QTest::newRow("cancel after accepted pages")
        << QList<int>{0, 1} << QStringList{"next", "next", "next", "cancel"}
        << QStringList{"178:Next", "18006:Next", "183#1:Next", "183#2:Done"} << false;
    QTest::newRow("cancel after going back")
        << QList<int>{} << QStringList{"next", "back", "next", "cancel"}
        << QStringList{"178:Next", "18006:Done", "178:Next", "18006:Done"} << false;
  }
  void runGoesThroughThePagesInOrder() {
    QFETCH(QList<int>, mixes);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, pages);
    QFETCH(bool, completed);
    Wizard wizard;
    JobModel record = MakeRecord(4);
    for (int p : mixes) record.products[p].isMix = 1;
    const JobModel before = record;

    QStringList seen;
    // Lives through the whole run; each page hands the next action on.
    std::function<void(int)> step;
    step = [&](int n) {
      if (n >= actions.size()) return;
      OnModal<CEditPage>([&, n](CEditPage* page) {
        seen.append(Describe(page));
        const QString action = actions[n];
        if (action == "next") {
          if (page == &wizard.data) Type(Control(page, 1044), "42");
          if (page == &wizard.ingredients) Type(Control(page, 18060), "1:3");
          step(n + 1);
          QTest::mouseClick(page->NextButton(), Qt::LeftButton);
        } else if (action == "back") {
          step(n + 1);
          QTest::mouseClick(page->BackButton(), Qt::LeftButton);
        } else if (action == "cancel" || action == "keep") {
          const bool yes = action == "cancel";
          OnModal<CCancelDialog>([yes](CCancelDialog* question) {
            QTest::mouseClick(yes ? question->YesButton() : question->NoButton(), Qt::LeftButton);
          });
          if (yes) step(n + 1);
          QTest::mouseClick(page->CancelButton(), Qt::LeftButton);
          if (!yes) {
            QVERIFY(page->isVisible());
            step(n + 1);
          }
        } else if (action == "escape") {
          OnModal<CCancelDialog>([](CCancelDialog* question) { QTest::keyClick(question, Qt::Key_Escape); });
          QTest::keyClick(page, Qt::Key_Escape);
          QVERIFY(page->isVisible());
          step(n + 1);
        }
      });
    };
    step(0);
    const EditWizardResult result = wizard.Run(record);
    QCOMPARE(seen, pages);
    QCOMPARE(result, completed ? EditWizardResult::Completed : EditWizardResult::Cancelled);
    if (completed) {
      QCOMPARE(Field(record.customer.number), QByteArray("42"));
      for (int p : mixes) QCOMPARE(Field(record.products[p].ingredients[0].ratio), QByteArray("1:3"));
    } else {
      // A cancelled run leaves the record exactly as it was, whatever pages
      // were accepted before.
      QVERIFY(SameRecord(record, before));
    }
  }

  // Back on the products page shows the job data page with what was
  // accepted on it, and the products page keeps its own accepted changes
  // when it shows again.
  // Each page opens with the typing cursor in its first field the user may
  // change: a product that is a tank mix is passed over.
  void eachPageStartsInItsFirstField() {
    Wizard wizard;
    JobModel record = MakeRecord(3, {0});
    QStringList focused;
    auto note = [&](CEditPage* page) {
      QWidget* focus = page->focusWidget();
      while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
      focused.append(focus ? focus->objectName() : QStringLiteral("(none)"));
      QTest::mouseClick(page->NextButton(), Qt::LeftButton);
    };
    OnModal<CEditPage>([&](CEditPage* page) {
      OnModal<CEditPage>([&](CEditPage* products) {
        OnModal<CEditPage>(note);
        note(products);
      });
      note(page);
    });
    QCOMPARE(wizard.Run(record), EditWizardResult::Completed);
    QCOMPARE(focused, (QStringList{"1042", "18028", "18055"}));
  }

  void backShowsTheAcceptedChanges() {
    Wizard wizard;
    JobModel record = MakeRecord(2);
    QString shownAgain;
    OnModal<CEditPage>([&](CEditPage* page) {
      Type(Control(page, 1042), QString::fromUtf8("Peña Farms"));
      OnModal<CEditPage>([&](CEditPage* products) {
        OnModal<CEditPage>([&](CEditPage* again) {
          shownAgain = Text(Control(again, 1042));
          OnModal<CEditPage>([&](CEditPage* last) { QTest::mouseClick(last->NextButton(), Qt::LeftButton); });
          QTest::mouseClick(again->NextButton(), Qt::LeftButton);
        });
        QTest::mouseClick(products->BackButton(), Qt::LeftButton);
      });
      QTest::mouseClick(page->NextButton(), Qt::LeftButton);
    });
    QCOMPARE(wizard.Run(record), EditWizardResult::Completed);
    QCOMPARE(shownAgain, QString::fromUtf8("Peña Farms"));
    QCOMPARE(Field(record.customer.name), QByteArray("Pe\xF1" "a Farms"));
  }

  // The cancel question: text from the table, Yes on the left, No on the
  // right and default; only Yes answers yes.
  void cancelQuestionAnswersYesOnlyForYes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << "yes" << true;
    QTest::newRow("No") << "no" << false;
    QTest::newRow("Enter presses the default") << "enter" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("closing the box") << "close" << false;
  }
  void cancelQuestionAnswersYesOnlyForYes() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    CCancelDialog question;
    question.SetQuestion(IDS_CONFIRM_CANCEL);
    OnModal<CCancelDialog>([how](CCancelDialog* shown) {
      QCOMPARE(shown->Question()->text(), QStringLiteral("Are you sure you would like to cancel?"));
      QCOMPARE(shown->YesButton()->text(), QStringLiteral("Yes"));
      QCOMPARE(shown->NoButton()->text(), QStringLiteral("No"));
      QVERIFY(shown->YesButton()->x() < shown->NoButton()->x());
      QVERIFY(shown->NoButton()->isDefault());
      Picture(shown, "cancel-question");
      if (how == "yes") QTest::mouseClick(shown->YesButton(), Qt::LeftButton);
      if (how == "no") QTest::mouseClick(shown->NoButton(), Qt::LeftButton);
      if (how == "enter") QTest::keyClick(shown, Qt::Key_Return);
      if (how == "escape") QTest::keyClick(shown, Qt::Key_Escape);
      if (how == "close") shown->close();
    });
    QCOMPARE(question.Ask(), yes);
  }

  // The saving box shows its message and returns
  // at once: the caller saves while it shows. (Whether it takes the focus
  // cannot be seen here: the offscreen platform activates every window.)
  void savingBoxShowsItsMessageWithoutWaiting() {
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    CSavingChangesDialog box(&window);
    box.ShowCentred();
    QVERIFY(box.isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(box.Message()->text(), QStringLiteral("Please Wait... Saving to Fdat file"));
    QVERIFY(box.Message()->width() >= box.Message()->sizeHint().width());
    Picture(&box, "saving");
  }

  // The products page's enable rules: blocks past the product count, tank
  // mixes, chained products other than the chain master.
  void productBlocksFollowCountMixAndChain_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("mixes");
    QTest::addColumn<QList<int>>("chain");
    QTest::addColumn<int>("master");
    // Per block: "-" all disabled, "m" a tank mix (only its box enabled,
    // ticked), "e" all enabled.
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("button");
    QTest::newRow("two products") << 2 << QList<int>{} << QList<int>{} << -1 << "ee---" << "&Done";
    QTest::newRow("a tank mix") << 3 << QList<int>{2} << QList<int>{} << -1 << "eem--" << "&Next";
    QTest::newRow("chain with the master on product 3")
        << 5 << QList<int>{} << QList<int>{1, 2, 3} << 2 << "e-e-e" << "&Done";
    QTest::newRow("chain bytes without chaining") << 5 << QList<int>{} << QList<int>{1, 2, 3} << -2 << "eeeee"
                                                  << "&Done";
  }
  void productBlocksFollowCountMixAndChain() {
    QFETCH(int, count);
    QFETCH(QList<int>, mixes);
    QFETCH(QList<int>, chain);
    QFETCH(int, master);
    QFETCH(QString, states);
    QFETCH(QString, button);
    Wizard wizard;
    JobModel record = MakeRecord(count);
    for (int p : mixes) record.products[p].isMix = 1;
    JobFacts facts;
    for (int p : chain) record.productChain.inChain[p] = 1;
    facts.chainingActive = master >= -1 && !chain.isEmpty();
    facts.chainMaster = master;
    CEditProductsDataDialog& page = wizard.products;
    page.SetRecord(record, facts);
    QString seen;
    for (int i = 0; i < 5; ++i) {
      const bool texts = page.NameBox(i)->isEnabled();
      for (int k = 0; k < 4; ++k) QCOMPARE(page.Edit(i, k)->isEnabled(), texts);
      const bool box = page.MixBox(i)->isEnabled();
      seen += texts && box ? 'e' : (!texts && box && page.MixBox(i)->isChecked() ? 'm' : (!texts && !box ? '-' : '?'));
    }
    QCOMPARE(seen, states);
    QCOMPARE(page.NextButton()->text(), button);

    // Accepting reads only the blocks that may be edited: text put into a
    // disabled block's controls never reaches the record.
    for (int i = 0; i < 5; ++i) page.Edit(i, 0)->setText(QStringLiteral("Changed %1").arg(i));
    Accept(&page);
    const JobModel& after = page.GetRecord();
    QCOMPARE(after.ProductCount(), count);
    for (int i = 0; i < count; ++i) {
      const bool editable = states[i] == 'e' || states[i] == 'm';
      QCOMPARE(Field(after.products[i].manufacturer),
               editable ? QStringLiteral("Changed %1").arg(i).toLatin1() : QByteArray("Maker"));
    }
  }

  // Ticking Product Mix on block 2 disables its texts and makes button 1
  // read Next; accepting leads to an ingredients page for product 2. Taking
  // the tick off undoes both.
  void tickingProductMixLeadsToItsIngredientsPage() {
    Wizard wizard;
    JobModel record = MakeRecord(3);
    std::vector<QString> labels;
    QString productNumber;
    OnModal<CEditPage>([&](CEditPage* data) {
      OnModal<CEditPage>([&](CEditPage* page) {
        auto* products = static_cast<CEditProductsDataDialog*>(page);
        labels.push_back(page->NextButton()->text());
        ClickBox(products->MixBox(1));
        QCOMPARE(products->MixBox(1)->objectName(), QStringLiteral("18033"));
        QVERIFY(!products->NameBox(1)->isEnabled());
        for (int k = 0; k < 4; ++k) QVERIFY(!products->Edit(1, k)->isEnabled());
        QVERIFY(products->NameBox(0)->isEnabled());
        labels.push_back(page->NextButton()->text());
        ClickBox(products->MixBox(1));
        QVERIFY(products->Edit(1, 0)->isEnabled());
        labels.push_back(page->NextButton()->text());
        ClickBox(products->MixBox(1));
        Picture(page, "products-en");
        OnModal<CEditPage>([&](CEditPage* ingredients) {
          productNumber = Text(Control(ingredients, 18087));
          QTest::mouseClick(ingredients->NextButton(), Qt::LeftButton);
        });
        QTest::mouseClick(page->NextButton(), Qt::LeftButton);
      });
      QTest::mouseClick(data->NextButton(), Qt::LeftButton);
    });
    QCOMPARE(wizard.Run(record), EditWizardResult::Completed);
    QCOMPARE(labels, (std::vector<QString>{"&Done", "&Next", "&Done"}));
    QCOMPARE(productNumber, QStringLiteral("2"));
    QVERIFY(record.products[1].isMix);
    QVERIFY(!record.products[0].isMix);
  }

  // Accepting the job data page remembers the customer, operator, field and
  // tip size; the lists offer them sorted; choosing one fills its fields.
  // A name typed in other letter case renames the entry instead of adding.
  void jobDataPageRemembersAndOffersEntries() {
    Wizard wizard;
    CEditFdatDataDialog& page = wizard.data;
    JobModel record = MakeRecord(1);
    page.SetRecord(record);
    Type(Control(&page, 1045), "Smith Farms");
    Type(Control(&page, 1046), "1 Road\nSpringfield");
    Type(Control(&page, 1047), "L-1");
    Type(Control(&page, 1049), "S12");
    Accept(&page);
    record = page.GetRecord();
    Put(record.applicator.name, "anders");
    page.SetRecord(record);
    Accept(&page);

    // The second run: the lists, then choosing fills the related fields.
    record = MakeRecord(1);
    Put(record.applicator.name, "");
    page.SetRecord(record);
    auto* operators = Control<QComboBox>(&page, 1045);
    QCOMPARE(Items(operators), (QStringList{"anders", "Smith Farms"}));
    QCOMPARE(Items(Control<QComboBox>(&page, 1042)), QStringList{"Smith Farms"});
    QCOMPARE(Items(Control<QComboBox>(&page, 1048)), QStringList{"North 40"});
    QCOMPARE(Items(Control<QComboBox>(&page, 1057)), QStringList{"XR8004"});
    QCOMPARE(Control<QComboBox>(&page, 1059)->count(), 0);
    QCOMPARE(Text(Control(&page, 1042)), QStringLiteral("Smith Farms"));
    Choose(operators, "Smith Farms");
    QCOMPARE(Text(Control(&page, 1046)), QStringLiteral("1 Road\nSpringfield"));
    QCOMPARE(Text(Control(&page, 1047)), QStringLiteral("L-1"));
    Choose(Control<QComboBox>(&page, 1048), "North 40");
    QCOMPARE(Text(Control(&page, 1049)), QStringLiteral("S12"));

    // The same operator in capitals with a new licence.
    Type(operators, "SMITH FARMS");
    Type(Control(&page, 1047), "L-2");
    Accept(&page);
    EditFdatHistory& history = *wizard.history;
    history.SelectSection("DataHistory");
    QCOMPARE(history.Keys("Operators"), (std::vector<std::string>{"SMITH FARMS", "anders"}));
    QCOMPARE(history.LookupByKey("Operators", "Number", "SMITH FARMS"), std::string("L-2"));
    QCOMPARE(history.LookupByKey("Operators", "Address", "SMITH FARMS"), std::string("1 Road\nSpringfield"));
    QCOMPARE(history.Keys("Miscs"), std::vector<std::string>{"XR8004"});

    // What was remembered survives saving and loading the file again.
    QVERIFY(history.SaveHistory());
    EditFdatHistory reloaded(history.Path());
    reloaded.SelectSection("DataHistory");
    QCOMPARE(reloaded.Keys("Operators"), (std::vector<std::string>{"SMITH FARMS", "anders"}));
    QCOMPARE(reloaded.LookupByKey("Customers", "Address", "Smith Farms"), std::string("1 Road\nSpringfield"));
  }

  // Two report views keep a history each on the same file. A run reads the
  // file when it starts: it offers what the other view saved since this
  // history was loaded, and saving it afterwards keeps that entry.
  void aRunStartsFromTheHistoryOnDisk() {
    Wizard wizard;
    {
      EditFdatHistory other(wizard.history->Path());
      other.SelectSection("DataHistory");
      other.AddEntry("Customers", "Customer", history_fields::kData, "Bravo Farms", 1, 3);
      QVERIFY(other.SaveHistory());
    }
    JobModel record = MakeRecord(1);
    QStringList offered;
    OnModal<CEditPage>([&](CEditPage* page) {
      offered = Items(Control<QComboBox>(page, 1042));
      OnModal<CEditPage>([&](CEditPage* products) { QTest::mouseClick(products->NextButton(), Qt::LeftButton); });
      QTest::mouseClick(page->NextButton(), Qt::LeftButton);
    });
    QCOMPARE(wizard.Run(record), EditWizardResult::Completed);
    QCOMPARE(offered, QStringList{"Bravo Farms"});
    QVERIFY(wizard.history->SaveHistory());
    EditFdatHistory reread(wizard.history->Path());
    reread.SelectSection("DataHistory");
    QCOMPARE(reread.Keys("Customers"), (std::vector<std::string>{"Bravo Farms", "Smith Farms"}));
  }

  // A product accepted as a tank mix is offered again: choosing it fills
  // its block, ticks Product Mix and turns button 1 to Next.
  void productHistoryFillsTheBlock() {
    Wizard wizard;
    CEditProductsDataDialog& page = wizard.products;
    JobModel record = MakeRecord(2);
    page.SetRecord(record, {});
    Type(page.Edit(0, 1), "EPA 524-1");
    Type(page.Edit(0, 2), QString::fromUtf8("Malezas de hoja ancha, ñandubay"));
    ClickBox(page.MixBox(1));
    Accept(&page);

    record = MakeRecord(2);
    Put(record.products[0].name, "");
    Put(record.products[0].manufacturer, "");
    page.SetRecord(record, {});
    QCOMPARE(Items(page.NameBox(0)), (QStringList{"Alpha", "Beta"}));
    QCOMPARE(page.NextButton()->text(), QStringLiteral("&Done"));
    Choose(page.NameBox(0), "Beta");
    QVERIFY(page.MixBox(0)->isChecked());
    QVERIFY(!page.Edit(0, 0)->isEnabled());
    QCOMPARE(page.NextButton()->text(), QStringLiteral("&Next"));
    Choose(page.NameBox(0), "Alpha");
    QVERIFY(!page.MixBox(0)->isChecked());
    QVERIFY(page.Edit(0, 0)->isEnabled());
    QCOMPARE(page.Edit(0, 0)->text(), QStringLiteral("Maker"));
    QCOMPARE(page.Edit(0, 2)->text(), QString::fromUtf8("Malezas de hoja ancha, ñandubay"));
    QCOMPARE(page.NextButton()->text(), QStringLiteral("&Done"));
    Accept(&page);
    QCOMPARE(Field(page.GetRecord().products[0].targetPests), QByteArray("Malezas de hoja ancha, \xF1" "andubay"));
  }

  // An accepted ingredients page remembers the mix and its ingredients;
  // choosing the mix on another product's page fills all five blocks, and
  // choosing one ingredient fills its block.
  void mixHistoryFillsAllIngredientBlocks() {
    Wizard wizard;
    CEditIngredientsDataDialog& page = wizard.ingredients;
    JobModel record = MakeRecord(2, {0, 1});
    page.SetProduct(record, {}, 0);
    QCOMPARE(Text(page.ProductNumber()), QStringLiteral("1"));
    QCOMPARE(page.NextButton()->text(), QStringLiteral("&Next"));
    Type(page.MixBox(), "Tank A");
    for (int k = 0; k < 5; ++k) {
      Type(page.NameBox(k), QStringLiteral("Part %1").arg(k + 1));
      Type(page.Edit(k, 0), QStringLiteral("Maker %1").arg(k + 1));
      Type(page.Edit(k, 1), QStringLiteral("EPA %1").arg(k + 1));
      Type(page.Edit(k, 2), QStringLiteral("Pests %1").arg(k + 1));
      Type(page.Edit(k, 3), QStringLiteral("1:%1").arg(k + 1));
    }
    Accept(&page);
    QCOMPARE(Field(page.GetRecord().products[0].name), QByteArray("Tank A"));

    page.SetProduct(record, {}, 1);
    QCOMPARE(Text(page.ProductNumber()), QStringLiteral("2"));
    QCOMPARE(page.NextButton()->text(), QStringLiteral("&Done"));
    QCOMPARE(Text(page.MixBox()), QStringLiteral("Beta"));
    QCOMPARE(Items(page.MixBox()), QStringList{"Tank A"});
    Choose(page.MixBox(), "Tank A");
    for (int k = 0; k < 5; ++k) {
      QCOMPARE(Text(page.NameBox(k)), QStringLiteral("Part %1").arg(k + 1));
      QCOMPARE(Text(page.Edit(k, 0)), QStringLiteral("Maker %1").arg(k + 1));
      QCOMPARE(Text(page.Edit(k, 1)), QStringLiteral("EPA %1").arg(k + 1));
      QCOMPARE(Text(page.Edit(k, 2)), QStringLiteral("Pests %1").arg(k + 1));
      QCOMPARE(Text(page.Edit(k, 3)), QStringLiteral("1:%1").arg(k + 1));
    }
    Type(page.Edit(2, 0), "Other");
    Choose(page.NameBox(2), "Part 4");
    QCOMPARE(Text(page.Edit(2, 0)), QStringLiteral("Maker 4"));
    QCOMPARE(Text(page.Edit(2, 3)), QStringLiteral("1:4"));
    Accept(&page);
    const FDAT_PRODUCT_INFORMATION& product = page.GetRecord().products[1];
    QCOMPARE(Field(product.name), QByteArray("Tank A"));
    QCOMPARE(Field(product.ingredients[2].manufacturer), QByteArray("Maker 4"));
    QCOMPARE(Field(product.ingredients[4].ratio), QByteArray("1:5"));
  }

  // Texts at a control's limit, with characters of the code page beyond
  // ASCII: what the control accepts is exactly what the record stores, and
  // nothing runs past the field. (Characters the code page lacks are
  // refused: tests/edit/name_box_test.cpp.)
  void textsKeepTheirLimit_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    const QString enye = QString::fromUtf8("ñ");
    QTest::newRow("customer name: 99 ñ, one more refused")
        << 1042 << enye.repeated(100) << QByteArray(99, '\xF1');
    QTest::newRow("area: 19 °") << 1053 << QString::fromUtf8("°").repeated(25) << QByteArray(19, '\xB0');
    QTest::newRow("temperature: 8 characters") << 1060 << QString::fromUtf8("-5,5 °C ñ") << QByteArray("-5,5 \xB0" "C ");
    QTest::newRow("humidity: 8 characters of the code page beyond ASCII")
        << 1062 << QString::fromUtf8("45 %ñ°xyz€") << QByteArray("45 %\xF1\xB0xy");
    QTest::newRow("notes: 254 with line breaks")
        << 1058 << (QString::fromUtf8("Año ñ°\n").repeated(40)) << QByteArray("A\xF1o \xF1\xB0\n").repeated(40).left(254);
    QTest::newRow("customer address: line breaks count once")
        << 1043 << (QString::fromUtf8("Cañada 1°\n").repeated(12))
        << QByteArray("Ca\xF1" "ada 1\xB0\n").repeated(12).left(99);
  }
  void textsKeepTheirLimit() {
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    Wizard wizard;
    CEditFdatDataDialog& page = wizard.data;
    JobModel record = MakeRecord(1);
    // Bytes after each field of the record stay zero.
    page.SetRecord(record);
    page.show();
    QWidget* control = Control(&page, id);
    Type(control, typed);
    QCOMPARE(Text(control), QString::fromStdString(KFX_Windows1252ToUtf8(stored.toStdString())).replace("?", "≈"));
    QTest::mouseClick(page.NextButton(), Qt::LeftButton);
    const JobModel& after = page.GetRecord();
    const std::map<int, QByteArray> fields = {
        {1042, QByteArray(after.customer.name, sizeof after.customer.name)},
        {1043, QByteArray(after.customer.address, sizeof after.customer.address)},
        {1053, QByteArray(after.fieldInfo.area, sizeof after.fieldInfo.area)},
        {1058, QByteArray(after.misc.notes, sizeof after.misc.notes)},
        {1060, QByteArray(after.weather.temperature, sizeof after.weather.temperature)},
        {1062, QByteArray(after.weather.humidity, sizeof after.weather.humidity)},
    };
    const QByteArray field = fields.at(id);
    QCOMPARE(field.left(field.indexOf('\0')), stored);
    QVERIFY(field.endsWith('\0'));

    // Shown again and accepted unchanged, the field keeps every byte.
    page.SetRecord(after);
    const JobModel again = (Accept(&page), page.GetRecord());
    QVERIFY(SameRecord(again, after));
  }

  // Stored texts with carriage returns or no terminator: shown bounded by
  // the field; stored back with a terminator, and a text the user changed
  // with line feeds only, while one left as it was keeps its bytes.
  void recordTextsAreReadBoundedAndStoredWithLineFeeds() {
    Wizard wizard;
    CEditFdatDataDialog& data = wizard.data;
    JobModel record = MakeRecord(1);
    std::memset(record.customer.name, '\xF1', sizeof record.customer.name);  // no terminator
    Put(record.applicator.address, "1 Road\r\nTown");
    data.SetRecord(record);
    QCOMPARE(Text(Control(&data, 1042)), QString::fromUtf8("ñ").repeated(99));
    QCOMPARE(Text(Control(&data, 1046)), QStringLiteral("1 Road\nTown"));
    Accept(&data);
    QCOMPARE(Field(data.GetRecord().customer.name), QByteArray(99, '\xF1'));
    QCOMPARE(data.GetRecord().customer.name[99], '\0');
    QCOMPARE(Field(data.GetRecord().applicator.address), QByteArray("1 Road\r\nTown"));
    Type(Control(&data, 1046), "2 Road\nTown");
    Accept(&data);
    QCOMPARE(Field(data.GetRecord().applicator.address), QByteArray("2 Road\nTown"));

    // The products and ingredients pages: names at 24, ratios at 14.
    JobModel mix = MakeRecord(1, {0});
    std::memset(mix.products[0].ingredients[0].ratio, '\xB0', sizeof mix.products[0].ingredients[0].ratio);
    CEditIngredientsDataDialog& ingredients = wizard.ingredients;
    ingredients.SetProduct(mix, {}, 0);
    Type(ingredients.MixBox(), QString::fromUtf8("Mezcla ñ").repeated(4));
    QCOMPARE(Text(ingredients.Edit(0, 3)), QString::fromUtf8("°").repeated(14));
    Accept(&ingredients);
    const FDAT_PRODUCT_INFORMATION& product = ingredients.GetRecord().products[0];
    QCOMPARE(Field(product.name), QByteArray("Mezcla \xF1").repeated(4).left(24));
    QCOMPARE(Field(product.ingredients[0].ratio), QByteArray(14, '\xB0'));
  }

  // Every page in English and Spanish: every text from the table, nothing
  // cut off, the blocks in groups.
  void pagesSpeakTheActiveLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("firstProduct");
    QTest::addColumn<QString>("firstIngredient");
    QTest::newRow("en") << "en" << QStringList{"Edit Fdat", "Edit Products", "Edit Ingredients"} << "Product 1"
                        << "Ingredient One";
    QTest::newRow("es") << "es" << QStringList{"Editar Fdat", "Editar productos", "Editar componentes"}
                        << "Producto 1" << "Componente 1";
    QTest::newRow("pt_BR") << "pt_BR" << QStringList{"Editar Fdat", "Editar produtos", "Editar componentes"}
                           << "Produto 1" << "Componente 1";
  }
  void pagesSpeakTheActiveLanguage() {
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    QFETCH(QString, firstProduct);
    QFETCH(QString, firstIngredient);
    FileStrings strings(QStringLiteral(FDAT_SOURCE_DIR "/resources/strings/") + language + ".txt");
    QVERIFY(!strings.Empty());
    KFX_SetActiveStrings(&strings);
    Wizard wizard;
    JobModel record = MakeRecord(5, {3});
    JobFacts facts;
    facts.chainingActive = true;
    facts.chainMaster = 0;
    record.productChain.inChain[0] = record.productChain.inChain[1] = 1;
    wizard.data.SetRecord(record);
    wizard.products.SetRecord(record, facts);
    wizard.ingredients.SetProduct(record, facts, 3);
    QCOMPARE(wizard.products.findChild<QGroupBox*>()->title(), firstProduct);
    QCOMPARE(wizard.ingredients.findChildren<QGroupBox*>().at(1)->title(), firstIngredient);
    const QString labels[] = {"data", "products", "ingredients"};
    int n = 0;
    for (CEditPage* page : wizard.Pages()) {
      page->show();
      QVERIFY(QTest::qWaitForWindowExposed(page));
      QCOMPARE(page->windowTitle(), captions[n]);
      for (QPushButton* button : page->findChildren<QPushButton*>()) {
        QVERIFY(!button->text().isEmpty());
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
      }
      for (QLabel* label : page->findChildren<QLabel*>()) {
        // The product number, and the note on characters the job log cannot
        // store, which shows only while there are some.
        if (label->objectName() == "18087" || label->objectName() == "unstorable") continue;
        QVERIFY2(!label->text().isEmpty(), qPrintable(page->objectName()));
        if (!label->wordWrap()) {
          QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        } else {
          QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
      }
      for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
      }
      for (QGroupBox* group : page->findChildren<QGroupBox*>()) {
        QVERIFY(!group->title().isEmpty());
        QVERIFY2(group->width() >= group->minimumSizeHint().width(), qPrintable(group->title()));
      }
      Picture(page, labels[n] + '-' + language);
      page->hide();
      ++n;
    }
    OnModal<CCancelDialog>([&](CCancelDialog* question) {
      Picture(question, "cancel-" + language);
      QVERIFY(!question->YesButton()->text().isEmpty());
      QVERIFY(question->Question()->width() >= question->Question()->minimumSizeHint().width());
      QTest::mouseClick(question->NoButton(), Qt::LeftButton);
    });
    wizard.data.show();
    QTest::mouseClick(wizard.data.CancelButton(), Qt::LeftButton);
    QVERIFY(wizard.data.isVisible());
  }
};

QTEST_MAIN(EditWizardTest)
#include "edit_wizard_test.moc"
