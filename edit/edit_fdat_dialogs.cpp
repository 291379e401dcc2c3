/*
 * Runs the three wizard pages on which a job's data is corrected: customer, operator, field and
 * weather; the products; and the ingredients of one tank mix. Each page works on its own copy of
 * the record: its Initialise shows the copy in the controls, and its Accept writes the controls
 * back and then feeds the edit history from what was stored. The base page owns the buttons, the
 * marking of characters the job log cannot store, and the name boxes that offer earlier names from
 * the history. Next checks the characters, accepts and, on a last page, runs the finish callback;
 * Back leaves without accepting. A page selects its own history section before it reads or writes
 * there, because the pages use different sections.
 */
#include "edit/edit_fdat_dialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/string_ids.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_texts.h"
#include "jobdata/job_rules.h"
#include "platform/qt/windows1252.h"

using fdat_edit::FieldText;
using fdat_edit::FitText;
using fdat_edit::SetField;
using fdat_edit::StringText;
using fdat_edit::Unstorable;

namespace {

// Minimum width in pixels of the input controls; the height of the caution text on the products
// page is worked out from it too.
constexpr int kEditWidth = 170;

// Keeps a button from coming up blank when the string table has no text for `id`. The fallback is
// read as Latin-1, and an ampersand in it marks the shortcut letter.
QString TextOr(uint32_t id, const char* fallback) {
  const QString text = StringText(id);
  return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The id becomes the object name, by which the pages later find the control again. The name is
// copied into a QString, so `id` may point into a temporary. The limit counts characters, not
// bytes of the record field.
QLineEdit* NewEdit(const char* id, int limit, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(id));
  edit->setMaxLength(limit);
  edit->setMinimumWidth(kEditWidth);
  return edit;
}

// The object name of a numbered control, for findChild and setObjectName.
QString Id(int number) { return QString::number(number); }

// Windows-1252 text of a control, as the history store takes it.
std::string Bytes(const QString& text) { return KFX_ToWindows1252(text); }

// The bounded text of a record field, for the history store.
std::string Stored(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Cuts the text to the control's own limit, so callers need not know it. Setting text from code
// does not raise textEdited, so a TypedTextKeeper does not take it for typing; textChanged is
// still raised, and the marks of unstorable characters follow. A null pointer or another kind of
// control is left alone.
void ShowText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(FitText(text, edit->maxLength()));
  } else if (auto* box = qobject_cast<QComboBox*>(control)) {
    box->setEditText(FitText(text, box->lineEdit()->maxLength()));
  } else if (auto* multi = dynamic_cast<CLimitedTextEdit*>(control)) {
    multi->setPlainText(FitText(text, multi->Limit()));
  }
}

// The counterpart of ShowText. For a name box it gives the text in the line edit, typed or picked,
// whether or not it is in the list. Any other control gives an empty string.
QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
  if (auto* multi = qobject_cast<const QPlainTextEdit*>(control)) return multi->toPlainText();
  return {};
}

// While the list of completions shows, moving through it shows each
// completion in the box; when the list closes without a pick (Escape, Tab, a
// click elsewhere) the box gets back what the user typed.
class TypedTextKeeper : public QObject {
 public:
  // The box is the parent, so the keeper goes with it and box_ cannot dangle. The box must be
  // editable and have its completer already, since both are used here without a check.
  explicit TypedTextKeeper(QComboBox* box) : QObject(box), box_(box) {
    QCompleter* completer = box->completer();
    completer->popup()->installEventFilter(this);
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this] { picked_ = true; });
  }

 protected:
  // Show takes a fresh copy of the text and clears the pick, because the text may have been set
  // from code since the last typing. On Hide the typed text is put back if no pick was reported.
  // With "Ur" typed and "Urea" shown while moving through the list, Escape brings back "Ur".
  // Events are watched, not consumed: the base class decides the result.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      typed_ = box_->lineEdit()->text();
      picked_ = false;
    } else if (event->type() == QEvent::Hide && !picked_ && box_->lineEdit()->text() != typed_) {
      box_->lineEdit()->setText(typed_);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QComboBox* box_;
  // What the user typed last, or the text in the box when the list opened.
  QString typed_;
  bool picked_ = false;
};

// The control that shows the mark of a text field: a name box for its line
// edit, otherwise the field itself.
QWidget* MarkedControl(QWidget* field) {
  // The line edit inside an editable combo box is a child of the box. Marking the box lets colour
  // and tooltip cover the whole control, and gives ControlText and the focus call the same widget
  // to work with.
  if (auto* box = qobject_cast<QComboBox*>(field->parentWidget())) {
    if (box->lineEdit() == field) return box;
  }
  return field;
}

// The loader gives a product whose name repeats an earlier product's name
// the number of the product in brackets after it, "(2)", so that the report
// tells them apart. The pages show and store the name the job log holds.
void UseOwnProductNames(JobModel& record) {
  // The product count in the record is held to the size of the list before it is used as an index.
  const int count = std::min(record.ProductCount(), static_cast<int>(record.products.size()));
  // The comparisons need the names as loaded. Reading them from the record would mix in names this
  // loop has already put back.
  const std::vector<FDAT_PRODUCT_INFORMATION> loaded(record.products.begin(), record.products.begin() + count);
  // Each product is tried against every earlier one. If products 1 and 3 are both "Urea" in the
  // job log, product 3 was loaded with "(3)" added. Giving "Urea" to the last place of a
  // three-entry trial list yields the same marked name, so "Urea" is put back. Product 1 has no
  // earlier name to repeat and is skipped.
  for (int j = 1; j < count; ++j) {
    for (int k = 0; k < j; ++k) {
      // What the loader makes of product j when it has product k's name.
      std::vector<FDAT_PRODUCT_INFORMATION> trial(static_cast<std::size_t>(j) + 1);
      // The trial list ends at j, so the product gets the same number as in the loader. The
      // entries between stay blank and only the one earlier name can clash.
      std::memcpy(trial[0].name, loaded[k].name, sizeof trial[0].name);
      std::memcpy(trial[j].name, loaded[k].name, sizeof trial[j].name);
      // Running the loader's own function and comparing results avoids taking the name apart, so a
      // product whose real name happens to end in brackets is not cut unless an earlier product
      // explains the ending.
      FDAT_MakeProductNameUnique(trial, j);
      // (A name too long to take the number is left as it is.)
      if (std::strncmp(trial[j].name, loaded[j].name, sizeof trial[j].name) != 0 ||
          std::strncmp(trial[j].name, loaded[k].name, sizeof trial[j].name) == 0)
        continue;
      std::memcpy(record.products[j].name, loaded[k].name, sizeof record.products[j].name);
      break;
    }
  }
}

// Gives back the form layout through `form` for the caller to add rows to. The group owns the
// layout, and `parent` owns the group.
QGroupBox* NewGroup(uint32_t title, QFormLayout** form, QWidget* parent) {
  auto* group = new QGroupBox(StringText(title), parent);
  *form = new QFormLayout(group);
  (*form)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  (*form)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return group;
}

}  // namespace

// --- CLimitedTextEdit --------------------------------------------------------

CLimitedTextEdit::CLimitedTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
  // Tab moves to the next field, as it does in the single-line fields, instead of entering a tab
  // character.
  setTabChangesFocus(true);
  // This is connected in the constructor, ahead of any connection a page makes, and Qt calls slots
  // in the order of connection. The page's marking therefore sees the text after it was trimmed.
  connect(this, &QPlainTextEdit::textChanged, this, &CLimitedTextEdit::Trim);
}

void CLimitedTextEdit::Trim() {
  const QString text = toPlainText();
  const QString fitted = FitText(text, limit_);
  if (fitted == text) return;
  // Typing or pasting past the limit: keep what fits, the cursor where the
  // user was as far as the text still reaches.
  const int position = std::min<int>(textCursor().position(), static_cast<int>(fitted.size()));
  // setPlainText would raise textChanged and enter Trim again. The blocker only holds back that
  // inner signal; the one being handled still reaches the slots connected later.
  QSignalBlocker block(this);
  setPlainText(fitted);
  // setPlainText leaves the cursor at the start, so it is put back by hand. With a limit of 99 and
  // a paste that ends at position 105, the cursor lands at 99, the end of the kept text.
  QTextCursor cursor = textCursor();
  cursor.setPosition(position);
  setTextCursor(cursor);
}

// --- CEditPage ---------------------------------------------------------------

CEditPage::CEditPage(QWidget* parent, const char* dialogId, uint32_t caption, const char* backId)
    : QDialog(parent) {
  setObjectName(QLatin1String(dialogId));
  setWindowTitle(StringText(caption));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  body_ = new QGridLayout;
  body_->setHorizontalSpacing(12);
  body_->setVerticalSpacing(10);

  // Which characters of the page's fields the job log cannot store.
  unstorable_ = new QLabel(this);
  unstorable_->setObjectName(QStringLiteral("unstorable"));
  unstorable_->setWordWrap(true);
  unstorable_->setTextFormat(Qt::PlainText);
  QPalette notePalette = unstorable_->palette();
  notePalette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
  unstorable_->setPalette(notePalette);
  // The note is hidden until UpdateNote has characters to name.
  unstorable_->hide();

  back_ = new QPushButton(TextOr(IDS_EDIT_BACK_KEY, "&Back"), this);
  back_->setObjectName(QLatin1String(backId));
  // A button with auto-default takes over the Enter key while it has the focus. With it off on
  // Back and Cancel, Enter keeps meaning Next.
  back_->setAutoDefault(false);
  next_ = new QPushButton(TextOr(IDS_EDIT_NEXT_KEY, "&Next"), this);
  next_->setObjectName(QStringLiteral("1"));
  next_->setDefault(true);
  cancel_ = new QPushButton(TextOr(IDS_EDIT_CANCEL_KEY, "&Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  cancel_->setAutoDefault(false);
  // Back closes the page without Accept, so text typed since the last Accept does not reach the
  // record; the next exec shows the record again.
  connect(back_, &QPushButton::clicked, this, [this] { done(kBack); });
  connect(next_, &QPushButton::clicked, this, [this] {
    // The check comes first so that a refused page changes neither the record nor the history.
    // Accept must then run before finish_, which is handed the record it fills.
    if (RefuseUnstorable()) return;
    Accept();
    // A last page whose corrections could not be saved stays open.
    if (last_ && finish_ && !finish_(record_)) return;
    done(kNext);
  });
  connect(cancel_, &QPushButton::clicked, this, &CEditPage::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body_);
  layout->addWidget(unstorable_);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  // The window cannot be made smaller than its contents need, and that minimum grows when the note
  // below the fields appears.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

int CEditPage::exec() {
  // Refreshes the controls from the record on every showing. It has to come before the search for
  // a field, because it also decides which fields are enabled.
  Initialise();
  // The typing cursor starts in the first field the user may change, not
  // on a button.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w);
    if (field && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && isAncestorOf(w)) {
      w->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  return QDialog::exec();
}

// Escape and the window's close button come here through QDialog, as does the Cancel button, so
// all three ask first. Answering no simply returns and the page stays open. The result is kCancel
// rather than QDialog's own rejected code, so exec tells it apart from Back and Next.
void CEditPage::reject() {
  CCancelDialog question(this);
  question.SetQuestion(IDS_CONFIRM_CANCEL);
  if (question.Ask()) done(kCancel);
}

// More than a caption: last_ also decides whether Next calls finish_ before the page closes.
void CEditPage::SetLastPage(bool last) {
  last_ = last;
  next_->setText(last ? TextOr(IDS_EDIT_DONE_KEY, "&Done") : TextOr(IDS_EDIT_NEXT_KEY, "&Next"));
}

// Called once, at the end of a page's constructor: findChildren sees just the controls that exist
// by then, and a second call would list and connect them twice. The search also finds the line
// edits inside name boxes. Single-line fields are listed before multi-line ones, which sets the
// order in which RefuseUnstorable looks for the first marked field.
void CEditPage::WatchTexts() {
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    QWidget* field = MarkedControl(edit);
    texts_.push_back(field);
    connect(edit, &QLineEdit::textChanged, this, [this, field] {
      MarkText(field);
      UpdateNote();
    });
  }
  for (QPlainTextEdit* multi : findChildren<QPlainTextEdit*>()) {
    texts_.push_back(multi);
    connect(multi, &QPlainTextEdit::textChanged, this, [this, multi] {
      MarkText(multi);
      UpdateNote();
    });
  }
}

void CEditPage::MarkText(QWidget* field) {
  // The list is kept as a property of the control, which saves each field a separate record.
  // UnstorableCharacters reads it back, so MarkText has to run before the note is updated.
  const QStringList characters = Unstorable(ControlText(field));
  // Most edits do not change the list, and returning here avoids setting the palette again on each
  // keystroke. A field never marked has no property, which reads as an empty list and equals that
  // of a clean text.
  if (field->property("unstorable").toStringList() == characters) return;
  field->setProperty("unstorable", characters);
  if (characters.isEmpty()) {
    // An empty palette drops the field's own colours, so that it takes those of its parent and the
    // style again.
    field->setPalette(QPalette());
    field->setToolTip(QString());
    return;
  }
  QPalette marked = field->palette();
  // The disabled group is coloured as well, since the fields of a tank-mix product are disabled
  // but still checked.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    marked.setColor(group, QPalette::Base, QColor(0xFF, 0xD8, 0xD8));
    marked.setColor(group, QPalette::Button, QColor(0xFF, 0xD8, 0xD8));
  }
  field->setPalette(marked);
  field->setToolTip(StringText(IDS_EDIT_UNSTORABLE, {characters.join(QLatin1Char(' '))}));
}

// Joins the marks of the fields, naming each character once in the order found: fields with A B
// and B C give A B C. It reads the stored marks, not the texts.
QStringList CEditPage::UnstorableCharacters() const {
  QStringList characters;
  for (const QWidget* field : texts_) {
    for (const QString& c : field->property("unstorable").toStringList()) {
      if (!characters.contains(c)) characters.append(c);
    }
  }
  return characters;
}

void CEditPage::UpdateNote() {
  const QStringList characters = UnstorableCharacters();
  unstorable_->setText(characters.isEmpty() ? QString()
                                            : StringText(IDS_EDIT_UNSTORABLE, {characters.join(QLatin1Char(' '))}));
  unstorable_->setVisible(!characters.isEmpty());
}

// Returns true when the page must stay open. Each field is marked again from its present text, so
// the answer does not rest on an earlier signal. The user is told which characters are at fault
// once for the whole page, and the focus then goes to the first marked field.
bool CEditPage::RefuseUnstorable() {
  QWidget* first = nullptr;
  for (QWidget* field : texts_) {
    MarkText(field);
    if (!first && !field->property("unstorable").toStringList().isEmpty()) first = field;
  }
  UpdateNote();
  if (!first) return false;
  const QStringList characters = UnstorableCharacters();
  QMessageBox box(QMessageBox::Warning, windowTitle(),
                  StringText(IDS_EDIT_UNSTORABLE_REFUSED, {characters.join(QLatin1Char(' '))}), QMessageBox::Ok,
                  this);
  box.setObjectName(QStringLiteral("unstorable-refused"));
  box.button(QMessageBox::Ok)->setText(TextOr(IDS_OK, "OK"));
  box.exec();
  // Set after the message box has closed, since the box holds the focus while it is open.
  first->setFocus(Qt::OtherFocusReason);
  return true;
}

// Makes the editable box used for names, with an empty list; FillNameBox supplies the items. The
// order inside matters: setEditable creates the line edit that the next steps configure, and the
// completer must exist before TypedTextKeeper is made.
QComboBox* CEditPage::NewNameBox(const char* id, int limit) {
  auto* box = new QComboBox(this);
  box->setObjectName(QLatin1String(id));
  box->setEditable(true);
  // Enter must not add the typed text to the list. The items stay the history's names, which
  // LookupItem uses as keys.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setMaxLength(limit);
  // An editable combo box picks the item that matches its text (ignoring
  // letter case) whenever its line edit finishes editing, shows the item's
  // spelling and reports the item as activated, the signal of a pick: Tab
  // or a click elsewhere would then fill the fields beside the box. Only the
  // lists pick.
  QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
  // Completions show in a list to pick from; the text stays as typed.
  if (!box->completer()) box->setCompleter(new QCompleter(box->model(), box));
  box->completer()->setCompletionMode(QCompleter::PopupCompletion);
  box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  box->completer()->setFilterMode(Qt::MatchStartsWith);
  // Not leaked: the keeper makes the box its parent.
  new TypedTextKeeper(box);
  box->setMinimumWidth(kEditWidth);
  // The width follows the minimum of 12 characters instead of the longest name in the list, so a
  // long history entry cannot stretch the page.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(12);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return box;
}

// The caller must have selected the history section that holds `list`. Without a history the box
// still works as a plain text field with an empty list.
void CEditPage::FillNameBox(QComboBox* box, const char* list, const QString& text) {
  QStringList keys;
  if (history_) {
    for (const std::string& key : history_->Keys(list)) keys.append(KFX_FromWindows1252(key));
  }
  // Sorted without regard to letter case; names that differ only in case keep the order the
  // history gave them.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // Only the box's own signals are held back. The line edit inside is a separate object, so the
  // marking of unstorable characters still runs.
  QSignalBlocker block(box);
  box->clear();
  box->addItems(keys);
  // Adding items to an empty box makes the first one current and shows it. Clearing the selection
  // and then setting the text, in this order, shows the record's own text, which need not be in
  // the list.
  box->setCurrentIndex(-1);
  ShowText(box, text);
}

// Reads one field of the history entry picked from a box. The key is the item's text rather than
// the box's text, which the user may edit. A negative index or a missing history gives an empty
// string. The section must be selected beforehand.
QString CEditPage::LookupItem(QComboBox* box, int index, const char* list, const char* field) {
  if (!history_ || index < 0) return {};
  const std::string key = Bytes(box->itemText(index));
  return KFX_FromWindows1252(history_->LookupSelected(&key, list, field));
}

// --- CEditFdatDataDialog -----------------------------------------------------

namespace {

// Decides which control is built: a name box, a single-line field or a multi-line field with a
// limit.
enum class Kind { Combo, Edit, Multi };

// One control of the job data page and the record field it edits.
struct DataControl {
  // Doubles as the object name under which Initialise and Accept find the control.
  int id;
  uint32_t label;
  Kind kind;
  // Characters the user may enter; `size` below is the length in bytes of the record's array.
  int limit;
  // Picks the field out of whichever record is passed, so one constant table serves reading and
  // writing.
  char* (*field)(JobModel&);
  std::size_t size;
};

// Fills two table columns from one member name, the accessor and the array size, so the two cannot
// disagree. The lambda captures nothing and therefore converts to a plain function pointer.
#define FDAT_FIELD(member) [](JobModel& m) -> char* { return m.member; }, sizeof(JobModel::member)

// Grouped as on the page: customer, operator, field (with its conditions),
// misc, weather.
const DataControl kCustomer[] = {
    {1042, IDS_EDIT_NAME, Kind::Combo, 99, FDAT_FIELD(customer.name)},
    {1043, IDS_EDIT_ADDRESS, Kind::Multi, 99, FDAT_FIELD(customer.address)},
    {1044, IDS_EDIT_CUSTOMER_NUMBER, Kind::Edit, 24, FDAT_FIELD(customer.number)},
};
// The operator is the record's applicator. The licence goes into the history under the field name
// "Number", like the customer's number.
const DataControl kOperator[] = {
    {1045, IDS_EDIT_NAME, Kind::Combo, 99, FDAT_FIELD(applicator.name)},
    {1046, IDS_EDIT_ADDRESS, Kind::Multi, 99, FDAT_FIELD(applicator.address)},
    {1047, IDS_EDIT_LICENSE, Kind::Edit, 49, FDAT_FIELD(applicator.licence)},
};
// Only name, section, county and township are remembered in the history. Crop, area and the
// conditions belong to the single job and are stored in the record alone.
const DataControl kField[] = {
    {1048, IDS_EDIT_NAME, Kind::Combo, 99, FDAT_FIELD(fieldInfo.name)},
    {1049, IDS_EDIT_SECTION, Kind::Edit, 99, FDAT_FIELD(fieldInfo.section)},
    {1050, IDS_EDIT_COUNTY, Kind::Edit, 99, FDAT_FIELD(fieldInfo.county)},
    {1051, IDS_EDIT_TOWNSHIP, Kind::Edit, 99, FDAT_FIELD(fieldInfo.township)},
    {1052, IDS_EDIT_CROP, Kind::Edit, 99, FDAT_FIELD(fieldInfo.crop)},
    {1053, IDS_EDIT_AREA, Kind::Edit, 19, FDAT_FIELD(fieldInfo.area)},
    {1054, IDS_EDIT_APPLICATION_TYPE, Kind::Edit, 99, FDAT_FIELD(fieldCondition.applicationType)},
    {1055, IDS_EDIT_SOIL_CONDITION, Kind::Edit, 99, FDAT_FIELD(fieldCondition.soilCondition)},
    {1056, IDS_EDIT_MOISTURE, Kind::Edit, 24, FDAT_FIELD(fieldCondition.moisture)},
};
// The limit of 254 also makes the notes box the taller kind, 96 pixels instead of 64.
const DataControl kMisc[] = {
    {1057, IDS_EDIT_TIP_SIZE, Kind::Combo, 19, FDAT_FIELD(misc.tipSize)},
    {1058, IDS_EDIT_NOTES, Kind::Multi, 254, FDAT_FIELD(misc.notes)},
};
const DataControl kWeather[] = {
    {1059, IDS_EDIT_OBSERVATION_TIME, Kind::Combo, 29, FDAT_FIELD(weather.observationTime)},
    {1060, IDS_EDIT_TEMPERATURE, Kind::Edit, 8, FDAT_FIELD(weather.temperature)},
    {1061, IDS_EDIT_WIND_SPEED, Kind::Edit, 8, FDAT_FIELD(weather.windSpeed)},
    {1062, IDS_EDIT_HUMIDITY, Kind::Edit, 8, FDAT_FIELD(weather.humidity)},
    {1063, IDS_EDIT_DIRECTION, Kind::Edit, 8, FDAT_FIELD(weather.windDirection)},
};

#undef FDAT_FIELD

// A group box with its place in the page's grid. `count` must equal the length of the array behind
// `controls`, since a pointer does not carry it.
struct DataGroup {
  uint32_t title;
  const DataControl* controls;
  int count;
  int row, column, rowSpan;
};

// Customer sits above operator in the left column and misc above weather in the right one; the
// field group, with nine rows, spans both rows of the middle column.
const DataGroup kDataGroups[] = {
    {IDS_EDIT_CUSTOMER, kCustomer, 3, 0, 0, 1}, {IDS_EDIT_OPERATOR, kOperator, 3, 1, 0, 1},
    {IDS_EDIT_FIELD, kField, 9, 0, 1, 2},       {IDS_EDIT_MISC, kMisc, 2, 0, 2, 1},
    {IDS_EDIT_WEATHER, kWeather, 5, 1, 2, 1},
};

// Visits the controls in table order, so filling and storing cover the same set. A control added
// to a table takes part in both without further code, unless it is a name box, which Initialise
// handles by id.
template <class F>
void ForEachDataControl(F f) {
  for (const DataGroup& group : kDataGroups) {
    for (int i = 0; i < group.count; ++i) f(group.controls[i]);
  }
}

// The history's data field table: customer at 1-3, operator 4-6, field
// 7-10, tip size 16.
const char* const* kDataNames = history_fields::kData;

}  // namespace

CEditFdatDataDialog::CEditFdatDataDialog(QWidget* parent) : CEditPage(parent, "178", IDS_EDIT_FDAT_CAPTION, "3") {
  // This is the first page of the wizard, so there is nothing to go back to.
  BackButton()->setEnabled(false);
  for (const DataGroup& group : kDataGroups) {
    QFormLayout* form = nullptr;
    QGroupBox* box = NewGroup(group.title, &form, this);
    for (int i = 0; i < group.count; ++i) {
      const DataControl& c = group.controls[i];
      const QByteArray id = QByteArray::number(c.id);
      QWidget* control = nullptr;
      switch (c.kind) {
        case Kind::Combo:
          control = NewNameBox(id.constData(), c.limit);
          break;
        case Kind::Edit:
          control = NewEdit(id.constData(), c.limit, this);
          break;
        case Kind::Multi: {
          auto* multi = new CLimitedTextEdit(c.limit, this);
          multi->setObjectName(QLatin1String(id));
          multi->setMinimumWidth(kEditWidth);
          multi->setFixedHeight(c.limit > 100 ? 96 : 64);
          control = multi;
          break;
        }
      }
      auto* label = new QLabel(StringText(c.label), this);
      label->setBuddy(control);
      form->addRow(label, control);
    }
    // Short groups keep to the height they need instead of being stretched to match the tall field
    // group beside them.
    if (group.rowSpan == 1 && group.count < 9) box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Body()->addWidget(box, group.row, group.column, group.rowSpan, 1, Qt::AlignTop);
  }
  // These searches work only after the loop above has created the controls and named them.
  customer_ = findChild<QComboBox*>(QStringLiteral("1042"));
  operator_ = findChild<QComboBox*>(QStringLiteral("1045"));
  field_ = findChild<QComboBox*>(QStringLiteral("1048"));
  tipSize_ = findChild<QComboBox*>(QStringLiteral("1057"));
  observationTime_ = findChild<QComboBox*>(QStringLiteral("1059"));
  // The activated signal comes from a user's pick, not from changes made in code. Filling the
  // boxes therefore does not overwrite the record's address or number with those of the history.
  connect(customer_, &QComboBox::activated, this, &CEditFdatDataDialog::CustomerChosen);
  connect(operator_, &QComboBox::activated, this, &CEditFdatDataDialog::OperatorChosen);
  connect(field_, &QComboBox::activated, this, &CEditFdatDataDialog::FieldChosen);
  SetLastPage(false);
  WatchTexts();
}

// Copies the record, so the caller's job stays as it was until it takes the page's result.
void CEditFdatDataDialog::SetRecord(const JobModel& record, const JobFacts& facts) {
  record_ = record;
  facts_ = facts;
  Initialise();
}

// Shows the record in the controls. The four boxes with a history list go through FillNameBox,
// which needs the section selected above; the remaining controls just get their text.
void CEditFdatDataDialog::Initialise() {
  if (history_) history_->SelectSection("DataHistory");
  ForEachDataControl([this](const DataControl& c) {
    QWidget* control = findChild<QWidget*>(Id(c.id));
    const QString text = FieldText(c.field(record_), c.size);
    if (c.id == 1042) {
      FillNameBox(customer_, "Customers", text);
    } else if (c.id == 1045) {
      FillNameBox(operator_, "Operators", text);
    } else if (c.id == 1048) {
      FillNameBox(field_, "Fields", text);
    } else if (c.id == 1057) {
      FillNameBox(tipSize_, "Miscs", text);
    } else if (c.id == 1059) {
      // The observation time has no history: its list stays empty.
      QSignalBlocker block(observationTime_);
      observationTime_->clear();
      ShowText(observationTime_, text);
    } else {
      ShowText(control, text);
    }
  });
}

// Fills the customer's other fields from the history entry picked. The record itself is not
// touched until Accept, which reads the controls.
void CEditFdatDataDialog::CustomerChosen(int index) {
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1043")), LookupItem(customer_, index, "Customers", "Address"));
  ShowText(findChild<QWidget*>(QStringLiteral("1044")), LookupItem(customer_, index, "Customers", "Number"));
}

// The entry's "Number" is shown in the licence field, matching what Accept stores there.
void CEditFdatDataDialog::OperatorChosen(int index) {
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1046")), LookupItem(operator_, index, "Operators", "Address"));
  ShowText(findChild<QWidget*>(QStringLiteral("1047")), LookupItem(operator_, index, "Operators", "Number"));
}

// Crop, area and conditions stay as they are, since the history entry of a field does not supply
// them.
void CEditFdatDataDialog::FieldChosen(int index) {
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1049")), LookupItem(field_, index, "Fields", "Section"));
  ShowText(findChild<QWidget*>(QStringLiteral("1050")), LookupItem(field_, index, "Fields", "County"));
  ShowText(findChild<QWidget*>(QStringLiteral("1051")), LookupItem(field_, index, "Fields", "Township"));
}

// Stores the page in the record first and updates the history from the record, not the controls.
// The history thus remembers the text in the form the job log got it. Without a history the record
// is still complete.
void CEditFdatDataDialog::Accept() {
  ForEachDataControl([this](const DataControl& c) {
    SetField(c.field(record_), c.size, ControlText(findChild<QWidget*>(Id(c.id))), c.limit);
  });
  if (!history_) return;
  history_->SelectSection("DataHistory");

  // A name known in other letter case takes the spelling typed; a new name
  // gets an entry. Either way the entry's other fields follow the page.
  auto remember = [this](const char* list, const char* entry, const char* name, int first, int last,
                         std::initializer_list<std::pair<const char*, const char*>> fields) {
    // A blank name cannot serve as a key, so the entry is skipped and its address and number are
    // not remembered.
    if (!*name) return;
    // AddEntry creates an entry for a name not yet known; `first` and `last` choose its field
    // names from the data table. The updates that follow are the same for new and known names.
    if (!history_->MatchKey(list, "Name", name)) history_->AddEntry(list, entry, kDataNames, name, first, last);
    for (const auto& [field, value] : fields) history_->UpdateField(list, name, field, value);
  };
  remember("Customers", "Customer", record_.customer.name, 1, 3,
           {{"Address", record_.customer.address}, {"Number", record_.customer.number}});
  remember("Operators", "Operator", record_.applicator.name, 4, 6,
           {{"Address", record_.applicator.address}, {"Number", record_.applicator.licence}});
  remember("Fields", "Field", record_.fieldInfo.name, 7, 10,
           {{"Section", record_.fieldInfo.section},
            {"County", record_.fieldInfo.county},
            {"Township", record_.fieldInfo.township}});
  const char* tip = record_.misc.tipSize;
  // A tip size is an entry with a single field, 16 to 16, so there is nothing further to update.
  if (*tip && !history_->MatchKey("Miscs", "TipSize", tip)) history_->AddEntry("Miscs", "Misc", kDataNames, tip, 16, 16);
}

// --- CEditProductsDataDialog -------------------------------------------------

namespace {

// One text of a product block: its label, its limit in characters, where it is kept in the product
// and under which name the history knows it.
struct ProductText {
  uint32_t label;
  int limit;
  char* (*field)(FDAT_PRODUCT_INFORMATION&);
  std::size_t size;
  const char* historyField;
};

// Gives the accessor and the array size of a product member, as the macro for the job data does.
#define FDAT_PRODUCT_FIELD(member) \
  [](FDAT_PRODUCT_INFORMATION& p) -> char* { return p.member; }, sizeof(FDAT_PRODUCT_INFORMATION::member)

// Offsets 0 to 4 of a block: the name box, then the four edits.
const ProductText kProductTexts[5] = {
    {IDS_EDIT_NAME, 24, FDAT_PRODUCT_FIELD(name), "Name"},
    {IDS_EDIT_MANUFACTURER, 99, FDAT_PRODUCT_FIELD(manufacturer), "Manufacturer"},
    {IDS_EDIT_EPA_NUMBER, 49, FDAT_PRODUCT_FIELD(epaNumber), "EpaNumber"},
    {IDS_EDIT_TARGET_PESTS, 99, FDAT_PRODUCT_FIELD(targetPests), "TargetPests"},
    {IDS_EDIT_NH3_TANK, 49, FDAT_PRODUCT_FIELD(tankNumber), "NH3TankNumber"},
};

#undef FDAT_PRODUCT_FIELD

const uint32_t kProductTitles[5] = {IDS_EDIT_PRODUCT_1, IDS_EDIT_PRODUCT_2, IDS_EDIT_PRODUCT_3, IDS_EDIT_PRODUCT_4,
                                    IDS_EDIT_PRODUCT_5};

}  // namespace

// Builds five equal blocks whose controls are numbered in steps of six: name, four edits, tick
// box. Block 1 starts at 18022 + 6 = 18028, so its edits are 18029 to 18032 and its tick box
// 18033.
CEditProductsDataDialog::CEditProductsDataDialog(QWidget* parent)
    : CEditPage(parent, "18006", IDS_EDIT_PRODUCTS_CAPTION, "6") {
  for (int i = 0; i < kBlocks; ++i) {
    Block& block = blocks_[i];
    QFormLayout* form = nullptr;
    QGroupBox* group = NewGroup(kProductTitles[i], &form, this);
    const int first = 18022 + 6 * i;
    block.name = NewNameBox(QByteArray::number(first).constData(), kProductTexts[0].limit);
    form->addRow(StringText(kProductTexts[0].label), block.name);
    for (int k = 0; k < 4; ++k) {
      block.edits[k] = NewEdit(QByteArray::number(first + 1 + k).constData(), kProductTexts[k + 1].limit, this);
      form->addRow(StringText(kProductTexts[k + 1].label), block.edits[k]);
    }
    block.mix = new QCheckBox(StringText(IDS_EDIT_PRODUCT_MIX), this);
    block.mix->setObjectName(Id(first + 5));
    form->addRow(QString(), block.mix);
    // Three blocks to a row: block 4 lands in row 1, column 1, which leaves row 1, column 2 for
    // the caution.
    Body()->addWidget(group, i / 3, i % 3);
    // The clicked signal does not come from setChecked, so Initialise can set the box without
    // running MixClicked. ProductChosen has to call it itself for the same reason.
    connect(block.mix, &QCheckBox::clicked, this, [this, i] { MixClicked(i); });
    connect(block.name, &QComboBox::activated, this, [this, i](int index) { ProductChosen(i, index); });
  }
  auto* caution = new QLabel(StringText(IDS_EDIT_CAUTION), this);
  caution->setObjectName(QStringLiteral("1041"));
  caution->setWordWrap(true);
  caution->setAlignment(Qt::AlignCenter);
  caution->setFrameShape(QFrame::StyledPanel);
  caution->setMargin(8);
  Body()->addWidget(caution, 1, 2, Qt::AlignVCenter);
  // The caution takes the free sixth cell; it must not widen its column.
  caution->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // With its width ignored, the label asks for no room of its own. The height its wrapped text
  // needs is therefore worked out for a width of 170 + 80 = 250 pixels and reserved.
  caution->setMinimumHeight(caution->heightForWidth(kEditWidth + 80));
  WatchTexts();
}

void CEditProductsDataDialog::SetRecord(const JobModel& record, const JobFacts& facts) {
  record_ = record;
  // Must come before Initialise; otherwise the boxes would show the names with the loader's
  // number, and Accept would store them that way.
  UseOwnProductNames(record_);
  facts_ = facts;
  Initialise();
}

// The number of products that have a block. A job with more than five shows the first five, and
// the rest pass through the page unchanged.
int CEditProductsDataDialog::Count() const { return std::min(record_.ProductCount(), kBlocks); }

// True for a product that follows another in an active chain; the chain's master itself is not
// counted. The bound on `block` is tested before the index is used, as inChain has one entry per
// channel.
bool CEditProductsDataDialog::Chained(int block) const {
  return facts_.chainingActive && block < FDAT_MAX_CHANNELS && record_.productChain.inChain[block] != 0 &&
         block != facts_.chainMaster;
}

void CEditProductsDataDialog::Initialise() {
  if (history_) history_->SelectSection("ProductHistory");
  for (int i = 0; i < kBlocks; ++i) {
    Block& block = blocks_[i];
    const bool present = i < Count();
    // Stands in for the product in blocks beyond the count, so that such a block is cleared by the
    // same code that fills the others.
    FDAT_PRODUCT_INFORMATION empty{};
    FDAT_PRODUCT_INFORMATION& product = present ? record_.products[i] : empty;
    FillNameBox(block.name, "Products", FieldText(product.name));
    for (int k = 0; k < 4; ++k) {
      const ProductText& t = kProductTexts[k + 1];
      ShowText(block.edits[k], FieldText(t.field(product), t.size));
    }
    const bool mix = present && product.isMix;
    block.mix->setChecked(mix);
    const bool editable = Editable(i);
    block.mix->setEnabled(editable);
    // The name and texts of a tank mix are locked here, because its name and ingredients are
    // edited on the ingredients page. The tick box stays available so that the mark can be taken
    // off again.
    block.name->setEnabled(editable && !mix);
    for (QLineEdit* edit : block.edits) edit->setEnabled(editable && !mix);
  }
  UpdateNextLabel();
}

// Another page follows only if some product is a tank mix. Otherwise this is the last page, its
// button reads Done and pressing it runs the finish step.
void CEditProductsDataDialog::UpdateNextLabel() {
  bool anyMix = false;
  for (int i = 0; i < Count(); ++i) anyMix = anyMix || record_.products[i].isMix;
  SetLastPage(!anyMix);
}

// Writes the mark into the record at once, not in Accept, because UpdateNextLabel reads it from
// there. It need not ask whether the block may be edited: the tick box and the name box that lead
// here are disabled when it may not.
void CEditProductsDataDialog::MixClicked(int i) {
  Block& block = blocks_[i];
  const bool mix = block.mix->isChecked();
  if (i < Count()) record_.products[i].isMix = mix ? 1 : 0;
  block.name->setEnabled(!mix);
  for (QLineEdit* edit : block.edits) edit->setEnabled(!mix);
  UpdateNextLabel();
}

// Fills the block from the history entry picked, including the tank-mix mark. Any value other than
// "True" unticks the box. MixClicked then stores the mark and enables or locks the fields to
// match.
void CEditProductsDataDialog::ProductChosen(int i, int index) {
  if (!history_) return;
  history_->SelectSection("ProductHistory");
  Block& block = blocks_[i];
  for (int k = 0; k < 4; ++k) {
    ShowText(block.edits[k], LookupItem(block.name, index, "Products", kProductTexts[k + 1].historyField));
  }
  block.mix->setChecked(LookupItem(block.name, index, "Products", "ProductMix") == QLatin1String("True"));
  MixClicked(i);
}

void CEditProductsDataDialog::Accept() {
  for (int i = 0; i < Count(); ++i) {
    // Products the user may not edit keep their record texts, whatever the controls show.
    if (!Editable(i)) continue;
    FDAT_PRODUCT_INFORMATION& product = record_.products[i];
    const Block& block = blocks_[i];
    SetField(product.name, block.name->currentText(), kProductTexts[0].limit);
    for (int k = 0; k < 4; ++k) {
      const ProductText& t = kProductTexts[k + 1];
      SetField(t.field(product), t.size, block.edits[k]->text(), t.limit);
    }
  }
  if (!history_) return;
  history_->SelectSection("ProductHistory");
  // Runs over the record rather than the controls, so products that could not be edited are
  // remembered too. Products without a name are passed over, as the name is the key.
  for (int i = 0; i < Count(); ++i) {
    FDAT_PRODUCT_INFORMATION& product = record_.products[i];
    // A copy bounded by the array size, since a field filled to its end may have no terminating
    // zero.
    const std::string name = Stored(product.name, sizeof product.name);
    if (name.empty()) continue;
    if (!history_->MatchKey("Products", "Name", name.c_str())) {
      history_->AddEntry("Products", "Product", history_fields::kProduct, name.c_str(), 1, 6);
    }
    for (int k = 1; k < 5; ++k) {
      const ProductText& t = kProductTexts[k];
      history_->UpdateField("Products", name.c_str(), t.historyField, Stored(t.field(product), t.size).c_str());
    }
    // The history holds text, so the mark is written as a word; ProductChosen compares with the
    // same "True".
    history_->UpdateField("Products", name.c_str(), "ProductMix", product.isMix ? "True" : "False");
  }
}

// --- CEditIngredientsDataDialog ----------------------------------------------

namespace {

// The counterpart of ProductText for one ingredient of a tank mix.
struct IngredientText {
  uint32_t label;
  int limit;
  char* (*field)(FDAT_INGREDIENT&);
  std::size_t size;
  const char* historyField;
};

// Gives the accessor and the array size of an ingredient member.
#define FDAT_INGREDIENT_FIELD(member) \
  [](FDAT_INGREDIENT& g) -> char* { return g.member; }, sizeof(FDAT_INGREDIENT::member)

// Entry 0 belongs to the name box and entries 1 to 4 to the edits, so edit j uses entry j + 1
// throughout this page.
const IngredientText kIngredientTexts[5] = {
    {IDS_EDIT_NAME, 24, FDAT_INGREDIENT_FIELD(name), "Name"},
    {IDS_EDIT_MANUFACTURER, 99, FDAT_INGREDIENT_FIELD(manufacturer), "Manufacturer"},
    {IDS_EDIT_EPA_NUMBER, 49, FDAT_INGREDIENT_FIELD(epaNumber), "EpaNumber"},
    {IDS_EDIT_TARGET_PESTS, 99, FDAT_INGREDIENT_FIELD(targetPests), "TargetPests"},
    {IDS_EDIT_RATIO, 14, FDAT_INGREDIENT_FIELD(ratio), "Ratio"},
};

#undef FDAT_INGREDIENT_FIELD

const uint32_t kIngredientTitles[5] = {IDS_EDIT_INGREDIENT_1, IDS_EDIT_INGREDIENT_2, IDS_EDIT_INGREDIENT_3,
                                       IDS_EDIT_INGREDIENT_4, IDS_EDIT_INGREDIENT_5};

}  // namespace

// Builds the page for one tank mix, with the product's number and mix name across the top and five
// ingredient blocks below.
CEditIngredientsDataDialog::CEditIngredientsDataDialog(QWidget* parent)
    : CEditPage(parent, "183", IDS_EDIT_INGREDIENTS_CAPTION, "6") {
  // The product and its mix name on top.
  auto* top = new QGroupBox(StringText(IDS_EDIT_PRODUCT_MIX), this);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->addWidget(new QLabel(StringText(IDS_EDIT_PRODUCT), this));
  productNumber_ = new QLabel(this);
  productNumber_->setObjectName(QStringLiteral("18087"));
  productNumber_->setMinimumWidth(24);
  topLayout->addWidget(productNumber_);
  topLayout->addSpacing(18);
  auto* nameLabel = new QLabel(StringText(IDS_EDIT_NAME), this);
  topLayout->addWidget(nameLabel);
  mix_ = NewNameBox("18055", 24);
  nameLabel->setBuddy(mix_);
  topLayout->addWidget(mix_);
  topLayout->addStretch();
  Body()->addWidget(top, 0, 0, 1, 3);
  connect(mix_, &QComboBox::activated, this, &CEditIngredientsDataDialog::MixChosen);

  for (int k = 0; k < kBlocks; ++k) {
    Block& block = blocks_[k];
    QFormLayout* form = nullptr;
    QGroupBox* group = NewGroup(kIngredientTitles[k], &form, this);
    // Five controls to a block, with no tick box: block 2 starts at 18056 + 10 = 18066 and its
    // edits are 18067 to 18070.
    const int first = 18056 + 5 * k;
    block.name = NewNameBox(QByteArray::number(first).constData(), kIngredientTexts[0].limit);
    form->addRow(StringText(kIngredientTexts[0].label), block.name);
    for (int j = 0; j < 4; ++j) {
      block.edits[j] = NewEdit(QByteArray::number(first + 1 + j).constData(), kIngredientTexts[j + 1].limit, this);
      form->addRow(StringText(kIngredientTexts[j + 1].label), block.edits[j]);
    }
    // Row 0 holds the mix name, so the blocks start in row 1: block 4 goes to row 2, column 1.
    Body()->addWidget(group, 1 + k / 3, k % 3);
    connect(block.name, &QComboBox::activated, this, [this, k](int index) { IngredientChosen(k, index); });
  }
  WatchTexts();
}

// `index` counts products from zero; the page shows it plus one. The names are put back to those
// of the job log before anything is shown, as on the products page.
void CEditIngredientsDataDialog::SetProduct(const JobModel& record, const JobFacts& facts, int index) {
  record_ = record;
  UseOwnProductNames(record_);
  facts_ = facts;
  index_ = index;
  Initialise();
}

void CEditIngredientsDataDialog::Initialise() {
  const int count = std::min(record_.ProductCount(), 5);
  // With an index outside the products the page shows an empty product, and Accept stores nothing.
  const bool present = index_ >= 0 && index_ < count;
  productNumber_->setText(QString::number(index_ + 1));
  if (history_) history_->SelectSection("IngredientsHistory");
  FDAT_PRODUCT_INFORMATION empty{};
  FDAT_PRODUCT_INFORMATION& product = present ? record_.products[index_] : empty;
  FillNameBox(mix_, "Mixes", FieldText(product.name));
  for (int k = 0; k < kBlocks; ++k) {
    FillNameBox(blocks_[k].name, "Ingredients", FieldText(product.ingredients[k].name));
    for (int j = 0; j < 4; ++j) {
      const IngredientText& t = kIngredientTexts[j + 1];
      ShowText(blocks_[k].edits[j], FieldText(t.field(product.ingredients[k]), t.size));
    }
  }
  // Done on the last tank-mix product's page.
  bool later = false;
  // Looks only at products after this one. With tank mixes at indexes 1 and 3, the page for 1
  // offers Next and the page for 3 offers Done.
  for (int p = index_ + 1; p < count; ++p) later = later || record_.products[p].isMix;
  SetLastPage(!later);
}

// Fills the texts beside one ingredient's name from the history; the mix name and the other blocks
// stay as they are.
void CEditIngredientsDataDialog::IngredientChosen(int k, int index) {
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  Block& block = blocks_[k];
  for (int j = 0; j < 4; ++j) {
    ShowText(block.edits[j], LookupItem(block.name, index, "Ingredients", kIngredientTexts[j + 1].historyField));
  }
}

// Takes two lookups per block. The mix entry holds just the ingredient names, under "Ingredient1"
// to "Ingredient5"; each name is then the key to the ingredient's own entry, which supplies the
// texts.
void CEditIngredientsDataDialog::MixChosen(int index) {
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  for (int k = 0; k < kBlocks; ++k) {
    const std::string field = "Ingredient" + std::to_string(k + 1);
    const std::string ingredient = Bytes(LookupItem(mix_, index, "Mixes", field.c_str()));
    Block& block = blocks_[k];
    ShowText(block.name, KFX_FromWindows1252(history_->LookupByKey("Ingredients", "Name", ingredient.c_str())));
    for (int j = 0; j < 4; ++j) {
      ShowText(block.edits[j], KFX_FromWindows1252(history_->LookupByKey(
                                   "Ingredients", kIngredientTexts[j + 1].historyField, ingredient.c_str())));
    }
  }
}

void CEditIngredientsDataDialog::Accept() {
  // The same bounds as in Initialise, tested before the product is taken by reference.
  if (index_ < 0 || index_ >= std::min(record_.ProductCount(), 5)) return;
  FDAT_PRODUCT_INFORMATION& product = record_.products[index_];
  SetField(product.name, mix_->currentText(), 25);
  for (int k = 0; k < kBlocks; ++k) {
    FDAT_INGREDIENT& ingredient = product.ingredients[k];
    SetField(ingredient.name, blocks_[k].name->currentText(), kIngredientTexts[0].limit);
    for (int j = 0; j < 4; ++j) {
      const IngredientText& t = kIngredientTexts[j + 1];
      SetField(t.field(ingredient), t.size, blocks_[k].edits[j]->text(), t.limit);
    }
  }
  if (!history_) return;
  history_->SelectSection("IngredientsHistory");
  const std::string mixName = Stored(product.name, sizeof product.name);
  if (!mixName.empty() && !history_->MatchKey("Mixes", "MixName", mixName.c_str())) {
    history_->AddEntry("Mixes", "Ingredient", history_fields::kMix, mixName.c_str(), 1, 6);
  }
  // Ingredients are remembered on their own and then tied to the mix by name. Blank blocks are
  // passed over.
  for (int k = 0; k < kBlocks; ++k) {
    FDAT_INGREDIENT& ingredient = product.ingredients[k];
    const std::string name = Stored(ingredient.name, sizeof ingredient.name);
    if (name.empty()) continue;
    if (!history_->MatchKey("Ingredients", "Name", name.c_str())) {
      history_->AddEntry("Ingredients", "Ingredient", history_fields::kIngredient, name.c_str(), 1, 5);
    }
    for (int j = 1; j < 5; ++j) {
      const IngredientText& t = kIngredientTexts[j];
      history_->UpdateField("Ingredients", name.c_str(), t.historyField, Stored(t.field(ingredient), t.size).c_str());
    }
    // The block's position gives the slot, so block 2 is kept as "Ingredient3". MixChosen builds
    // the same slot names when it reads the mix back.
    const std::string slot = "Ingredient" + std::to_string(k + 1);
    history_->UpdateField("Mixes", mixName.c_str(), slot.c_str(), name.c_str());
  }
}
