#include "AI/rules/lineBoard.h"
// STUB: replaced by the line board.
void setLineStone(LineBoard&, int, int, int) {}
void readLine(const LineBoard&, int, int, BorderedLine&) {}
int readCellLine(const LineBoard&, int, int, int, BorderedLine&) { return 0; }
