#pragma once
// The edit wizard's run: the job data page, the products page, then one
// ingredients page per tank-mix product, with Back between them.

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
EditWizardResult RunEditWizard(JobModel& record, const JobFacts& facts, EditFdatHistory& history,
                               CEditFdatDataDialog& dataPage, CEditProductsDataDialog& productsPage,
                               CEditIngredientsDataDialog& ingredientsPage);
