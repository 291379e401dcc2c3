#include "joblog/fdat_output_file.h"
