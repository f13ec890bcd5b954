#include "AI/patterns/lineClassifier.h"
// STUB: replaced by the table-driven classifier.
int classifyLine(int, const BorderedLine&) { return 0; }
