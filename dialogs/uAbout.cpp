#include "uAbout.h"
