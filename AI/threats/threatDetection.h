// Threat detection: fours of one stone or of one colour, with the cells that
// complete them, read from a LineBoard. Used by the threat-sequence search,
// which also builds its LineBoard here. Owns no state.
#pragma once
#include "AI/board.h"
#include "AI/rules/lineBoard.h"

// Line result of scanLineFour:
//   0                                   no four through the stone on this line
//   LINE_SINGLE + L                     one completion cell, at line position L
//   LINE_DOUBLE + (L2 << 8) + L1        two completion cells; L1 (low byte) is reported
constexpr int LINE_SINGLE = 0x100;
constexpr int LINE_DOUBLE = 0x10000;

// Threat code: 0 for no four, else a flag + the window move number of a
// completion cell in the low 16 bits. THREAT_FOUR: exactly one completion
// cell. THREAT_WIN: a four one move cannot stop; any value >= THREAT_WIN
// (possibly with THREAT_FOUR also set) counts as THREAT_WIN.
constexpr int THREAT_FOUR = 0x10000;
constexpr int THREAT_WIN = 0x1000000;
constexpr int THREAT_CELL_MASK = 0xFFFF;

// Fills every position 0..N-1 of every line the window uses; LINE_BORDER
// where a diagonal position lies outside the window.
void buildLineBoard(const Rules& rules, LineBoard& lines, const Board& board);

// The fours through the stone at line position p.
int scanLineFour(const Rules& rules, const BorderedLine& line, int p);

// Threat code of the stone at (i, j); 0 for an empty cell.
int fourThreatAt(const Rules& rules, int i, int j, const LineBoard& lines);

// Threat code over all stones of `colour`, scanned i outer, j inner.
int findFourThreats(const Rules& rules, const LineBoard& lines, int colour);

// True if the stone at (i, j) stands in an open four on one of its lines.
bool openFourAt(const Rules& rules, int i, int j, const LineBoard& lines);
