#include "tests/engineProcess.h"
