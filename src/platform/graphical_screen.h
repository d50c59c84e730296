#pragma once

#include <memory>

#include "platform/screen.h"

namespace stockbook {

// Real windows on the user's display. Where there is none, it says so in one line and ends the program.
std::unique_ptr<Screen> open_graphical_screen();

}  // namespace stockbook
