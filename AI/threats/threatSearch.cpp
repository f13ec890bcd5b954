#include "AI/threats/threatSearch.h"

// Placeholder until the threat-sequence search lands: never finds a win.
int threatSearch(const Board&, int, int, int) {
    return searchWindow.side * searchWindow.side;
}
