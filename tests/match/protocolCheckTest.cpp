#include "match/protocolCheck.h"
#include <gtest/gtest.h>
TEST(ProtocolCheck, Placeholder) {}
