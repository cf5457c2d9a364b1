// Built against the kernel layer's include path only: the face's headers are
// out of its sight, so this must fail to compile.
#include "api/QrelFWCmdWrapper.h"
