#include "AI/board.h"

thread_local SearchWindow searchWindow{0, 0, 15};
