#include "AI/patterns/evaluation.h"
// STUB: replaced by the incremental evaluation.
void clearEvaluationCaches() {}
int evaluate(const Board&, int, int) { return 0; }
