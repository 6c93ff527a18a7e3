#pragma once

#include "app/form1.h"
#include "ui/context.h"

namespace kelumbar::app {

// The menu of the running program: each button makes and loads its window.
Menu windows(const ui::Context& context);

} // namespace kelumbar::app
