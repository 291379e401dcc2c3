#pragma once
// EditFdatHistory: the names entered in earlier runs of the edit wizard
// (customers, operators, fields, tip sizes, products, tank mixes and
// ingredients), kept in one XML file for all jobs.
//
// The file (UTF-8) holds the root `FdatViewer` with three sections:
//   DataHistory        Customers/Customer  Name Address Number
//                      Operators/Operator  Name Address Number
//                      Fields/Field        Name Section County Township
//                      Miscs/Misc          TipSize
//   ProductHistory     Products/Product    Name Manufacturer EpaNumber
//                                          TargetPests NH3TankNumber ProductMix
//   IngredientsHistory Mixes/Ingredient    MixName Ingredient1..Ingredient5
//                      Ingredients/Ingredient
//                                          Name Manufacturer EpaNumber
//                                          TargetPests Ratio
// The key of an entry is the text of its first field element. Walking a list
// stops at the first entry element without children.
//
// Several report views, and several viewers, keep a store each on the same
// file. A store holds the file as it was read plus what was added and
// changed since (entries by key); saving reads the file again, applies those
// additions and changes to it and writes the result, all under a lock on the
// file, so entries saved by others meanwhile stay. The file is replaced
// whole (a temporary file renamed into place).
//
// A file larger than 16 MB, or with elements nested more than 16 deep, is
// taken for damaged before it is parsed. Texts are held as the file gives
// them: bytes that are no well-formed UTF-8 are read as the Windows-1252
// characters they are, and characters XML cannot hold become U+FFFD. A save
// writes every text so that it reads back as held (runs of spaces condensed
// to one, and none first or last, as always); one that would not, or a
// history that would be too large to read again, is not written.
//
// Every text that goes in or comes out of the store's operations is
// Windows-1252, as the job records hold it; the store converts to and from
// UTF-8 at its edges. The list operations address the list of that name in
// the current section and do nothing (or give "") when the store is not
// loaded or the section or list is missing.

#include <memory>
#include <string>
#include <vector>

#include "xml/xml.h"

class QComboBox;

// The field names of the wizard's pages, in the order of their positions
// (counted from 1 by AddEntry).
namespace history_fields {
// Customer 1-3, operator 4-6, field 7-10, then crop, area, application type,
// soil condition, moisture, tip size (16), notes and the weather (17-22).
extern const char* const kData[22];
extern const char* const kProduct[6];
extern const char* const kIngredient[5];
extern const char* const kMix[6];
}  // namespace history_fields

class EditFdatHistory : public KFX_XML {
 public:
  // $XDG_DATA_HOME/Talvo/Fdat Viewer/fdatviewer.xml ("" without a home).
  static std::string DefaultPath();

  // Loads the history at the default path, or at `path`. A missing file is
  // created empty, with its folder. A file that is not a history (not XML,
  // another root, too large or too deeply nested) is moved aside to
  // "<name>.damaged-<date>" and the history starts empty;
  // TakeDamagedCopyPath tells where it went. When the file cannot be read
  // or created the store stays not loaded and the wizard works without
  // history.
  EditFdatHistory();
  explicit EditFdatHistory(std::string path);
  ~EditFdatHistory() override;

  bool IsLoaded() const { return loaded_; }
  const std::string& Path() const { return path_; }
  // Where a damaged history file was moved when the store was created,
  // refreshed or saved (file-system bytes); "" when none was. Cleared by
  // reading it, so the user hears of it once.
  std::string TakeDamagedCopyPath();

  void SelectSection(const char* section);
  // The keys of the list's entries in file order, empty keys left out.
  std::vector<std::string> Keys(const char* list);
  // Empties the box and adds the keys (converted for display).
  void FillCombo(QComboBox* box, const char* list);
  // The field of the entry whose key equals the box's current text:
  // "Invalid ComboBox Selection" when nothing is chosen, "No Such Target"
  // when the entry lacks the field, "" when no entry matches.
  std::string LookupSelected(QComboBox* box, const char* list, const char* field);
  // The same with the selected key given (null: nothing selected).
  std::string LookupSelected(const std::string* selected, const char* list, const char* field);
  // The field of the entry with that key; "" when either is missing.
  std::string LookupByKey(const char* list, const char* field, const char* key);
  // Whether some entry's field equals the value ignoring letter case; a
  // match that differs in case renames the entry's key to the value.
  bool MatchKey(const char* list, const char* field, const char* value);
  // Appends an entry with the fields names[first-1 .. last-1]: the first
  // holds the value, the others two spaces.
  void AddEntry(const char* list, const char* entryName, const char* const* names, const char* value, int first,
                int last);
  // Sets the field of the first entry with that key (four spaces for an
  // empty value).
  void UpdateField(const char* list, const char* key, const char* field, const char* value);

  // Applies what was added and changed since the last load to the file as
  // it is now, writes that (a temporary file renamed into place) and holds
  // it. False when it could not be written: the file and the history in
  // memory stay as they were, and ErrorText says why. A file found damaged
  // meanwhile is moved aside first (TakeDamagedCopyPath).
  bool SaveHistory();
  // Loads the file again, dropping every change made since the last load.
  bool ReloadHistory();
  // Reads the file again as the constructor does (a missing file is
  // created, a damaged one moved aside), dropping every change made since
  // the last load: a wizard run starts from what is on disk.
  bool Refresh();
  // Recreates the file with the empty structure and loads it; false when
  // the file could not be written (the history in memory stays).
  bool ResetHistory();
  // Why the last save or reset failed (UTF-8).
  const std::string& ErrorText() const { return error_; }

 private:
  // An entry added or changed since the last load.
  struct Change {
    std::string section;
    std::string list;
    TiXmlElement* entry;  // in working_
    std::string key;      // its key when first changed (UTF-8)
    std::vector<std::string> fields;  // the fields set since
  };

  enum class FileState { kRead, kMissing, kDamaged, kUnreadable };

  // Opens the file as a new store does; the caller holds no lock on it.
  void Open();
  // Reads and parses the file; `error` is set when it is unreadable.
  FileState ReadFile(TiXmlDocument& document, int* error) const;
  // Writes the document as the file (under the caller's lock) once it is
  // sure to read back, and holds what it reads back as.
  bool WriteDocument(TiXmlDocument& document);
  bool WriteEmpty();
  // Applies the changes to a fresh copy of the file.
  void Merge(TiXmlDocument& fresh) const;
  Change& Touch(TiXmlElement* entry, const char* list);
  TiXmlElement* List(const char* list);

  std::unique_ptr<TiXmlDocument> working_;
  std::vector<Change> changes_;
  std::string path_;
  std::string section_;
  std::string damagedCopy_;
  std::string error_;
  bool loaded_ = false;
};
