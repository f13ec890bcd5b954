#include "AI/threats/threatDetection.h"
// STUB: replaced by threat detection.
void buildLineBoard(LineBoard&, const Board&) {}
int scanLineFour(const BorderedLine&, int) { return 0; }
int fourThreatAt(int, int, const LineBoard&) { return 0; }
int findFourThreats(const LineBoard&, int) { return 0; }
bool openFourAt(int, int, const LineBoard&) { return false; }
