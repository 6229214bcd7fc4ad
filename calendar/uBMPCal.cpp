#include "uBMPCal.h"
