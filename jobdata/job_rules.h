#pragma once
// Rules every pass over a job log applies the same way when it collects the
// job's records: the product count, duplicate product names, the boom offset,
// the chain master and the warning for records of an older, shorter layout.

#include <vector>

#include "jobdata/job_model.h"

// Most products a job may have. The consoles log at most five channels; a
// larger count in a job close record is damage and is clamped to this.
constexpr int FDAT_MAX_PRODUCTS = 32;

// The product count of a job close record: negative counts are 0, counts
// above FDAT_MAX_PRODUCTS are clamped (with a debug line).
int FDAT_JobProductCount(const FDAT_JOBCLOSE& jobClose);

// When an earlier product (0 to j-1) has the same name as product j, product
// j's name becomes "<name>(<j+1>)", cut to 26 characters.
void FDAT_MakeProductNameUnique(std::vector<FDAT_PRODUCT_INFORMATION>& products, int j);

// Subtracts the offset record from the offsets of the first `count` booms.
void FDAT_ApplyBoomOffset(FDAT_APPLRPT_BOOM* booms, int count, const FDAT_APPLRPT_BOOMOFFSET& offset);

// The lowest product number whose chain byte is set; -1 when none.
int FDAT_ChainMaster(const FDAT_PRODCHAIN& chain);

// Writes "FDAT SIZE CHANGE WARNING:  <name>" to the debug output.
void FDAT_WarnSizeChange(const char* recordName);
