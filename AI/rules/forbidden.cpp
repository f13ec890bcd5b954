#include "AI/rules/forbidden.h"
// STUB: replaced by the forbidden-move test.
ForbiddenKind forbiddenMove(LineBoard&, int, int) { return ALLOWED; }
