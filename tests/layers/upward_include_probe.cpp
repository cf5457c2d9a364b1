// Built against the kernel layer's include path only: the face's header is
// out of its sight, so this must fail to compile.
#include "api/QrelFWEntryPoint.h"
