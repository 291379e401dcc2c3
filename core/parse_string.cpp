#include "core/parse_string.h"
