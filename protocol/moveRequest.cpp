#include "protocol/moveRequest.h"
// STUB: replaced by the real move request.
int computeTimeBudget() { return 0; }
int requestMove() { return 0; }
