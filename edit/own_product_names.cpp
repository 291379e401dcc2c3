#include "edit/own_product_names.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "jobdata/job_rules.h"

namespace fdat_edit {

void UseOwnProductNames(JobModel& record) {
  const int count = std::min(record.ProductCount(), static_cast<int>(record.products.size()));
  const std::vector<FDAT_PRODUCT_INFORMATION> loaded(record.products.begin(), record.products.begin() + count);
  for (int j = 1; j < count; ++j) {
    for (int k = 0; k < j; ++k) {
      // What the loader makes of product j when it has product k's name.
      std::vector<FDAT_PRODUCT_INFORMATION> trial(static_cast<std::size_t>(j) + 1);
      std::memcpy(trial[0].name, loaded[k].name, sizeof trial[0].name);
      std::memcpy(trial[j].name, loaded[k].name, sizeof trial[j].name);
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

}  // namespace fdat_edit
