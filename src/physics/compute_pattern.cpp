#include "compute_pattern.h"
