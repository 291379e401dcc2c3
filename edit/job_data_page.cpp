/*
 * Builds the wizard's first page from tables in which each row ties a control to a text field of
 * the job record. The constructor, Initialise and Accept walk the same rows and find a control
 * again by its id, which is also its object name. SetRecord copies the record in, and Accept
 * stores the controls into that copy. Choosing a customer, operator or field fills the related
 * controls from the history, and Accept puts the names and their details back into it.
 */
#include "edit/job_data_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <initializer_list>
#include <utility>

#include "core/string_ids.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_texts.h"
#include "edit/limited_text_edit.h"
#include "edit/page_controls.h"

using fdat_edit::ControlText;
using fdat_edit::FieldText;
using fdat_edit::Id;
using fdat_edit::kEditWidth;
using fdat_edit::NewEdit;
using fdat_edit::NewGroup;
using fdat_edit::SetField;
using fdat_edit::ShowText;
using fdat_edit::StringText;

namespace {

// Selects the widget the constructor creates; filling the lists is decided by id in Initialise,
// since not every Combo has a history.
enum class Kind { Combo, Edit, Multi };

// One control of the job data page and the record field it edits.
struct DataControl {
  // Must be unique on the page: findChild looks the control up by this number as its object name.
  int id;
  uint32_t label;
  Kind kind;
  // Applied twice, by the control while the user types and by SetField when the text is stored.
  int limit;
  // A function instead of a pointer, so that the constant table works on whichever record it is
  // given.
  char* (*field)(JobModel&);
  // Size of the whole array in bytes, which the pointer from the accessor no longer tells; it
  // bounds both reading and writing.
  std::size_t size;
};

// Yields the accessor and the size together, so a row cannot pair one member with the size of
// another.
#define FDAT_FIELD(member) [](JobModel& m) -> char* { return m.member; }, sizeof(JobModel::member)

// Grouped as on the page: customer, operator, field (with its conditions),
// misc, weather.
const DataControl kCustomer[] = {
    {1042, IDS_EDIT_NAME, Kind::Combo, 99, FDAT_FIELD(customer.name)},
    {1043, IDS_EDIT_ADDRESS, Kind::Multi, 99, FDAT_FIELD(customer.address)},
    {1044, IDS_EDIT_CUSTOMER_NUMBER, Kind::Edit, 24, FDAT_FIELD(customer.number)},
};
// The operator's data lives in the record's applicator member, and the licence takes the place the
// customer's number has.
const DataControl kOperator[] = {
    {1045, IDS_EDIT_NAME, Kind::Combo, 99, FDAT_FIELD(applicator.name)},
    {1046, IDS_EDIT_ADDRESS, Kind::Multi, 99, FDAT_FIELD(applicator.address)},
    {1047, IDS_EDIT_LICENSE, Kind::Edit, 49, FDAT_FIELD(applicator.licence)},
};
// The first six rows edit fieldInfo and the last three fieldCondition. Only name, section, county
// and township also go into the history.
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

struct DataGroup {
  uint32_t title;
  const DataControl* controls;
  // Has to match the length of the array above, as the pointer does not carry it; a larger number
  // would read past the end.
  int count;
  int row, column, rowSpan;
};

// Three columns: customer above operator, the field group spanning both rows, then misc above
// weather.
const DataGroup kDataGroups[] = {
    {IDS_EDIT_CUSTOMER, kCustomer, 3, 0, 0, 1}, {IDS_EDIT_OPERATOR, kOperator, 3, 1, 0, 1},
    {IDS_EDIT_FIELD, kField, 9, 0, 1, 2},       {IDS_EDIT_MISC, kMisc, 2, 0, 2, 1},
    {IDS_EDIT_WEATHER, kWeather, 5, 1, 2, 1},
};

// Calls f for each row of each group in table order, so a control added to a table (with its
// group's count raised) is filled and stored without further code.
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
  // This is the first page, so there is nowhere to go back to.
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
          // The other two kinds get their id through the helper that creates them; here it is set
          // by hand, and without it findChild would miss the control.
          multi->setObjectName(QLatin1String(id));
          multi->setMinimumWidth(kEditWidth);
          // The notes, with a limit of 254, get the taller box; the addresses, with 99, get the
          // lower one.
          multi->setFixedHeight(c.limit > 100 ? 96 : 64);
          control = multi;
          break;
        }
      }
      auto* label = new QLabel(StringText(c.label), this);
      label->setBuddy(control);
      form->addRow(label, control);
    }
    // Keeps the one-row groups from stretching beyond their natural height; the field group spans
    // two rows and is left alone.
    if (group.rowSpan == 1 && group.count < 9) box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Body()->addWidget(box, group.row, group.column, group.rowSpan, 1, Qt::AlignTop);
  }
  // Possible only after the loop has created the controls. These ids must stay in the tables, or
  // the pointers become null.
  customer_ = findChild<QComboBox*>(QStringLiteral("1042"));
  operator_ = findChild<QComboBox*>(QStringLiteral("1045"));
  field_ = findChild<QComboBox*>(QStringLiteral("1048"));
  tipSize_ = findChild<QComboBox*>(QStringLiteral("1057"));
  observationTime_ = findChild<QComboBox*>(QStringLiteral("1059"));
  // The activated signal comes from the user's choice only, so Initialise can fill the boxes
  // without replacing the address and other details of the record.
  connect(customer_, &QComboBox::activated, this, &CEditFdatDataDialog::CustomerChosen);
  connect(operator_, &QComboBox::activated, this, &CEditFdatDataDialog::OperatorChosen);
  connect(field_, &QComboBox::activated, this, &CEditFdatDataDialog::FieldChosen);
  // The products page always follows this one.
  SetLastPage(false);
  WatchTexts();
}

// Works on a copy, so the caller's record stays as it is. When the user comes back from the
// products page, the wizard calls this again with the record as accepted so far.
void CEditFdatDataDialog::SetRecord(const JobModel& record, const JobFacts& facts) {
  record_ = record;
  facts_ = facts;
  Initialise();
}

void CEditFdatDataDialog::Initialise() {
  // The ingredients page selects another section of the same history object, so the section is set
  // anew before the lists are used.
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
      // Clearing comes before the text is shown, since it would wipe the text too.
      observationTime_->clear();
      ShowText(observationTime_, text);
    } else {
      ShowText(control, text);
    }
  });
}

// Replaces address and number on the page with those of the chosen entry; the record does not
// change until Accept.
void CEditFdatDataDialog::CustomerChosen(int index) {
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1043")), LookupItem(customer_, index, "Customers", "Address"));
  ShowText(findChild<QWidget*>(QStringLiteral("1044")), LookupItem(customer_, index, "Customers", "Number"));
}

void CEditFdatDataDialog::OperatorChosen(int index) {
  // The history keeps the operator's licence under "Number", the same field name it uses for the
  // customer's number.
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1046")), LookupItem(operator_, index, "Operators", "Address"));
  ShowText(findChild<QWidget*>(QStringLiteral("1047")), LookupItem(operator_, index, "Operators", "Number"));
}

// Fills in only what the history holds about a field; crop, area and the conditions stay as typed.
void CEditFdatDataDialog::FieldChosen(int index) {
  if (history_) history_->SelectSection("DataHistory");
  ShowText(findChild<QWidget*>(QStringLiteral("1049")), LookupItem(field_, index, "Fields", "Section"));
  ShowText(findChild<QWidget*>(QStringLiteral("1050")), LookupItem(field_, index, "Fields", "County"));
  ShowText(findChild<QWidget*>(QStringLiteral("1051")), LookupItem(field_, index, "Fields", "Township"));
}

void CEditFdatDataDialog::Accept() {
  ForEachDataControl([this](const DataControl& c) {
    // Leaves a zero byte in every field, since SetField writes at most size - 1 bytes and keeps a
    // field untouched only if it already has one. The code below relies on that when it passes the
    // fields as C strings.
    SetField(c.field(record_), c.size, ControlText(findChild<QWidget*>(Id(c.id))), c.limit);
  });
  if (!history_) return;
  history_->SelectSection("DataHistory");

  // A name known in other letter case takes the spelling typed; a new name
  // gets an entry. Either way the entry's other fields follow the page.
  auto remember = [this](const char* list, const char* entry, const char* name, int first, int last,
                         std::initializer_list<std::pair<const char*, const char*>> fields) {
    // An empty name cannot serve as a key, so the other fields of that group are not remembered
    // either.
    if (!*name) return;
    // The entry is looked up or added first, because the updates after it address it by name.
    if (!history_->MatchKey(list, "Name", name)) history_->AddEntry(list, entry, kDataNames, name, first, last);
    for (const auto& [field, value] : fields) history_->UpdateField(list, name, field, value);
  };
  // The values are taken from the record after storing, so the history gets the converted and
  // shortened text. The numbers are the first and last position in the name table.
  remember("Customers", "Customer", record_.customer.name, 1, 3,
           {{"Address", record_.customer.address}, {"Number", record_.customer.number}});
  remember("Operators", "Operator", record_.applicator.name, 4, 6,
           {{"Address", record_.applicator.address}, {"Number", record_.applicator.licence}});
  remember("Fields", "Field", record_.fieldInfo.name, 7, 10,
           {{"Section", record_.fieldInfo.section},
            {"County", record_.fieldInfo.county},
            {"Township", record_.fieldInfo.township}});
  // Handled apart from the others because its key is "TipSize" instead of "Name" and the entry has
  // no further fields to update: its range is the single position 16.
  const char* tip = record_.misc.tipSize;
  if (*tip && !history_->MatchKey("Miscs", "TipSize", tip)) history_->AddEntry("Miscs", "Misc", kDataNames, tip, 16, 16);
}
