#pragma once
// The names the products and ingredients pages show and store.

#include "jobdata/job_model.h"

namespace fdat_edit {

// The loader gives a product whose name repeats an earlier product's name
// the number of the product in brackets after it, "(2)", so that the report
// tells them apart. The pages show and store the name the job log holds.
void UseOwnProductNames(JobModel& record);

}  // namespace fdat_edit
