#include "core/string_code.h"
