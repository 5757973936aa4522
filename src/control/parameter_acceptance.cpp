#include "parameter_acceptance.h"
