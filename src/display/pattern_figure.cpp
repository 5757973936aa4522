#include "pattern_figure.h"
