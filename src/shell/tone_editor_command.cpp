#include "shell/app.h"

namespace tonarc {

// Not built yet: the key reaches it, and it does nothing.
void App::editTone() {}

}  // namespace tonarc
