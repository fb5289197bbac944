// Compiled with only the include roots the volume layer sees: the include of
// a header from the ui layer above must fail, or the layers leak.
#include "volume/disk_layout.h"
#include "ui/video.h"
