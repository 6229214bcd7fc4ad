#include "Wallpaper.h"
