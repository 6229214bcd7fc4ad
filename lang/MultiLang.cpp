#include "MultiLang.h"
