#include "tests/engineProcess.h"

#include <gtest/gtest.h>
