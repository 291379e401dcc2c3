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
// Every text that goes in or comes out of the store's operations is
// Windows-1252, as the job records hold it; the store converts to and from
// UTF-8 at its edges. The list operations address the list of that name in
// the current section and do nothing (or give "") when the store is not
// loaded or the section or list is missing.

#include <string>
#include <vector>

#include "core/xml.h"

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
  // or another root) is moved aside to "<name>.damaged-<date>" and the
  // history starts empty; StartupNotice tells where it went. When the file
  // cannot be created the store stays not loaded and the wizard works
  // without history.
  EditFdatHistory();
  explicit EditFdatHistory(std::string path);
  ~EditFdatHistory() override;

  bool IsLoaded() const { return loaded_; }
  const std::string& Path() const { return path_; }
  // Where a damaged history file was moved when the store was created
  // (file-system bytes); "" when none was. Cleared by reading it, so the
  // user hears of it once.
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

  // Writes the history to its file (a temporary file renamed into place)
  // and loads it again. False when it could not be written: the file and the
  // history in memory stay as they were, and ErrorText says why.
  bool SaveHistory();
  // Loads the file again, dropping every change made since the last load.
  bool ReloadHistory();
  // Recreates the file with the empty structure and loads it; false when
  // the file could not be written.
  bool ResetHistory();
  // Why the last save or reset failed (UTF-8).
  const std::string& ErrorText() const { return error_; }

 private:
  void Open();
  bool LoadWorking();
  // Writes the document to the file through a temporary file beside it.
  bool WriteFile(const TiXmlDocument& document);
  TiXmlElement* List(const char* list);

  TiXmlDocument* working_;
  std::string path_;
  std::string section_;
  std::string damagedCopy_;
  std::string error_;
  bool loaded_ = false;
  // The last load could not read the file at all.
  bool unreadable_ = false;
};
