#include "store/rowfiles.h"
