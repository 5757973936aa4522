#include "save_figure.h"
