#include "AI/board.h"

SearchWindow searchWindow{0, 0, 15};
