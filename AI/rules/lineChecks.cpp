#include "AI/rules/lineChecks.h"
// STUB: replaced by the line rule checks.
bool exactModeFor(int) { return false; }
int isFive(int, const BorderedLine&) { return 0; }
int isOverline(int, const BorderedLine&) { return 0; }
int isOpenFour(int, const BorderedLine&) { return 0; }
int countFours(int, const BorderedLine&) { return 0; }
int findOpenThree(int, const BorderedLine&) { return 0; }
