#pragma once
// The edit wizard's run: the job data page, the products page, then one
// ingredients page per tank-mix product, with Back between them.

#include <functional>

#include "jobdata/job_model.h"

class EditFdatHistory;
class CEditFdatDataDialog;
class CEditProductsDataDialog;
class CEditIngredientsDataDialog;

enum class EditWizardResult { Completed, Cancelled };

// Runs the pages as modal dialogs over `record`. Every accepted page writes
// its working copy back into the record and its entries into the history in
// memory. Completed: the last page was accepted and the record holds the
// corrections. Cancelled: the record is put back exactly as it was before the
// run; the history in memory may hold the accepted pages' entries, so the
// caller reloads it from its file.
//
// With `save`, Done on the last page hands it the corrected record before
// the page closes: when it gives false (the corrections could not be
// saved; it has told the user why), the page stays open with everything
// the user typed, and Done tries again. Completed then means saved.
EditWizardResult RunEditWizard(JobModel& record, const JobFacts& facts, EditFdatHistory& history,
                               CEditFdatDataDialog& dataPage, CEditProductsDataDialog& productsPage,
                               CEditIngredientsDataDialog& ingredientsPage,
                               const std::function<bool(const JobModel&)>& save = {});
