#include "edit/edit_wizard.h"

#include <algorithm>

#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"

namespace {

constexpr int kProducts = 5;

// The range test comes before the indexing, so -1 or an index past the record's products gives
// false.
bool IsMix(const JobModel& record, int p) {
  return p >= 0 && p < std::min(record.ProductCount(), kProducts) && record.products[p].isMix;
}

}  // namespace

EditWizardResult RunEditWizard(JobModel& record, const JobFacts& facts, EditFdatHistory& history,
                               CEditFdatDataDialog& dataPage, CEditProductsDataDialog& productsPage,
                               CEditIngredientsDataDialog& ingredientsPage,
                               const std::function<bool(const JobModel&)>& save) {
  const JobModel before = record;
  // Done on the products page or on the last ingredients page saves; the
  // pages outlive the run, the saving does not.
  struct Finishing {
    CEditPage* pages[2];
    ~Finishing() {
      for (CEditPage* page : pages) page->SetFinish({});
    }
  } finishing{{&productsPage, &ingredientsPage}};
  for (CEditPage* page : finishing.pages) page->SetFinish(save);
  // Other report views and viewers may have saved entries since this
  // history was read: the run offers what is on disk now.
  history.Refresh();
  auto cancelled = [&] {
    record = before;
    return EditWizardResult::Cancelled;
  };

  enum class Step { Data, Products, Ingredients } step = Step::Data;
  int p = 0;  // the next product whose ingredients page may show
  for (;;) {
    switch (step) {
      case Step::Data: {
        dataPage.SetHistory(&history);
        dataPage.SetRecord(record, facts);
        if (dataPage.exec() != CEditPage::kNext) return cancelled();
        record = dataPage.GetRecord();
        step = Step::Products;
        break;
      }
      case Step::Products: {
        productsPage.SetHistory(&history);
        productsPage.SetRecord(record, facts);
        const int result = productsPage.exec();
        if (result == CEditPage::kBack) {
          step = Step::Data;
        } else if (result == CEditPage::kNext) {
          record = productsPage.GetRecord();
          step = Step::Ingredients;
          p = 0;
        } else {
          return cancelled();
        }
        break;
      }
      case Step::Ingredients: {
        while (p < kProducts && !IsMix(record, p)) ++p;
        if (p >= kProducts) return EditWizardResult::Completed;
        ingredientsPage.SetHistory(&history);
        ingredientsPage.SetProduct(record, facts, p);
        const int result = ingredientsPage.exec();
        if (result == CEditPage::kNext) {
          record = ingredientsPage.GetRecord();
          ++p;
        } else if (result == CEditPage::kBack) {
          // The nearest earlier tank-mix product's page, or the products page.
          int q = p - 1;
          while (q >= 0 && !IsMix(record, q)) --q;
          if (q >= 0) {
            p = q;
          } else {
            step = Step::Products;
          }
        } else {
          return cancelled();
        }
        break;
      }
    }
  }
}
