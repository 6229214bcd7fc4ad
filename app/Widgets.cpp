#include "Widgets.h"
