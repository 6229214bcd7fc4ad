#include "uEditHDays.h"
