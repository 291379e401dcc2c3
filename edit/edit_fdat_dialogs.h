#pragma once
// The three pages of the edit wizard, for the code that shows them: the job
// data page, the products page and the ingredients page. What they share is
// in edit_page.h.

#include "edit/ingredients_page.h"
#include "edit/job_data_page.h"
#include "edit/products_page.h"
