#include "output_window.h"
