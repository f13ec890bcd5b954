// Opening the board's page in the user's browser (--open), with xdg-open or
// sensible-browser when one is installed; silently nothing otherwise. main calls it once.
#pragma once
#include <string>

namespace board {

void openInBrowser(const std::string& url);

} // namespace board
