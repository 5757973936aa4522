#include "name_setting.h"
