/*
 * Runs one wizard page as a modal dialog: exec fills the controls through Initialise, and the
 * buttons end the dialog with a result code. Next passes through the check for unstorable
 * characters, then Accept, then the finish hook on a last page, and any refusal leaves the page
 * open. The marks on the text fields are the shared state of that check: WatchTexts registers the
 * fields, MarkText stores each field's bad characters on the widget, and the note and the refusal
 * read them back from there. Name boxes are made once, then refilled from the history, and work
 * without one.
 */
#include "edit/edit_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "core/string_ids.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_texts.h"
#include "edit/page_controls.h"
#include "platform/qt/windows1252.h"

using fdat_edit::Bytes;
using fdat_edit::ControlText;
using fdat_edit::kEditWidth;
using fdat_edit::ShowText;
using fdat_edit::StringText;
using fdat_edit::TextOr;
using fdat_edit::Unstorable;

namespace {

// While the list of completions shows, moving through it shows each
// completion in the box; when the list closes without a pick (Escape, Tab, a
// click elsewhere) the box gets back what the user typed.
class TypedTextKeeper : public QObject {
 public:
  // The box must already have its line edit and completer, since both are used here. The box is
  // the parent and so deletes the keeper. textEdited reports only the user's own edits, so a
  // completion put in the box by setText does not overwrite typed_.
  explicit TypedTextKeeper(QComboBox* box) : QObject(box), box_(box) {
    QCompleter* completer = box->completer();
    completer->popup()->installEventFilter(this);
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { typed_ = text; });
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this] { picked_ = true; });
  }

 protected:
  // Example: the user types "ac", arrows down to "Acme" and presses Escape. The list hides with
  // picked_ false and "Acme" differs from "ac", so "ac" is put back. The event itself is passed
  // on, not consumed.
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
  QString typed_;
  bool picked_ = false;
};

// The control that shows the mark of a text field: a name box for its line
// edit, otherwise the field itself.
QWidget* MarkedControl(QWidget* field) {
  if (auto* box = qobject_cast<QComboBox*>(field->parentWidget())) {
    if (box->lineEdit() == field) return box;
  }
  return field;
}

}  // namespace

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
  unstorable_->hide();

  back_ = new QPushButton(TextOr(IDS_EDIT_BACK_KEY, "&Back"), this);
  back_->setObjectName(QLatin1String(backId));
  // With autoDefault off here and on Cancel, Enter goes to Next even while one of these buttons
  // has the focus.
  back_->setAutoDefault(false);
  next_ = new QPushButton(TextOr(IDS_EDIT_NEXT_KEY, "&Next"), this);
  next_->setObjectName(QStringLiteral("1"));
  next_->setDefault(true);
  cancel_ = new QPushButton(TextOr(IDS_EDIT_CANCEL_KEY, "&Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  cancel_->setAutoDefault(false);
  // Back skips Accept, so what was typed since the page opened does not reach record_.
  connect(back_, &QPushButton::clicked, this, [this] { done(kBack); });
  connect(next_, &QPushButton::clicked, this, [this] {
    // The check comes before Accept so that a refused page leaves record_ and the history
    // untouched. The finish hook comes after it because it needs the updated record_. When the
    // hook returns false, the next press runs Accept again, so a page's Accept must bear being
    // repeated.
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
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// Initialise runs first because it may enable or disable fields, which the search below depends
// on. The focus chain is a ring, so the search ends when it is back at the page itself.
int CEditPage::exec() {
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

// Escape and the window's close button arrive here too, through QDialog. Without a confirmed
// answer done is not called and the page stays open.
void CEditPage::reject() {
  CCancelDialog question(this);
  question.SetQuestion(IDS_CONFIRM_CANCEL);
  if (question.Ask()) done(kCancel);
}

// The flag also decides whether Next runs the finish hook, so label and behaviour change together.
void CEditPage::SetLastPage(bool last) {
  last_ = last;
  next_->setText(last ? TextOr(IDS_EDIT_DONE_KEY, "&Done") : TextOr(IDS_EDIT_NEXT_KEY, "&Next"));
}

// Finds the line edits inside name boxes as well. Controls made after this call are not watched,
// and a second call would register every field twice. Line edits are listed before multi-line
// edits, which sets the order in which RefuseUnstorable looks for the first bad field.
void CEditPage::WatchTexts() {
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    QWidget* field = MarkedControl(edit);
    texts_.push_back(field);
    // textChanged, unlike textEdited, also fires when code fills the field, so texts loaded from
    // the record are checked too.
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

// The property holds the characters of the current mark, so keystrokes that leave them the same
// cost no palette or tooltip change. Callers run UpdateNote afterwards, which lets
// RefuseUnstorable mark all fields and refresh the note once.
void CEditPage::MarkText(QWidget* field) {
  const QStringList characters = Unstorable(ControlText(field));
  if (field->property("unstorable").toStringList() == characters) return;
  field->setProperty("unstorable", characters);
  if (characters.isEmpty()) {
    // A default palette drops the field's own colours, so it inherits the normal ones again.
    field->setPalette(QPalette());
    field->setToolTip(QString());
    return;
  }
  QPalette marked = field->palette();
  // All three groups are set so that the mark stays visible when the window is inactive or the
  // field disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    marked.setColor(group, QPalette::Base, QColor(0xFF, 0xD8, 0xD8));
    marked.setColor(group, QPalette::Button, QColor(0xFF, 0xD8, 0xD8));
  }
  field->setPalette(marked);
  field->setToolTip(StringText(IDS_EDIT_UNSTORABLE, {characters.join(QLatin1Char(' '))}));
}

// Reads the stored marks, not the texts, so MarkText must have run first. Marks of x y on one
// field and y z on another give x y z.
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

// Checks every field afresh and goes on after the first hit, so all bad fields are marked before
// the message shows. True means the caller must stop.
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
  first->setFocus(Qt::OtherFocusReason);
  return true;
}

QComboBox* CEditPage::NewNameBox(const char* id, int limit) {
  auto* box = new QComboBox(this);
  box->setObjectName(QLatin1String(id));
  // Must come before any use of lineEdit(), which is null while the box is not editable.
  box->setEditable(true);
  // Enter would otherwise add the typed text to the drop-down list.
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
  // Created only now because it hooks into the completer set above; the box owns it.
  new TypedTextKeeper(box);
  box->setMinimumWidth(kEditWidth);
  // Together with the minimum of 12 characters this keeps a long history name from widening the
  // page.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(12);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return box;
}

void CEditPage::FillNameBox(QComboBox* box, const char* list, const QString& text) {
  QStringList keys;
  if (history_) {
    for (const std::string& key : history_->Keys(list)) keys.append(KFX_FromWindows1252(key));
  }
  // Being stable, the sort keeps names that differ only in letter case in the order the history
  // gives them.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // Refilling changes the current index, which must not look like a pick. Only the box is
  // silenced: its line edit still reports changes, so the marks follow the new text.
  QSignalBlocker block(box);
  box->clear();
  box->addItems(keys);
  // Adding items to an empty box can select the first one. Clearing the selection also clears the
  // edit text, so the wanted text is shown last.
  box->setCurrentIndex(-1);
  ShowText(box, text);
}

// Takes the key from the item, not from the edit text, which may differ from it. A negative index
// or a missing history gives an empty string; an entry without the field gives the store's "No
// Such Target" text.
QString CEditPage::LookupItem(QComboBox* box, int index, const char* list, const char* field) {
  if (!history_ || index < 0) return {};
  const std::string key = Bytes(box->itemText(index));
  return KFX_FromWindows1252(history_->LookupSelected(&key, list, field));
}
