/*
 * Gives each thread its own window, starting at 15 cells a side, so one thread's change never
 * reaches another.
 */
#include "AI/board.h"

thread_local constinit SearchWindow searchWindow{0, 0, 15};
