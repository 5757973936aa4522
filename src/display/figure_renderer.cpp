#include "figure_renderer.h"
