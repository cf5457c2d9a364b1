// Running helper programs (declared in the public face, which the front end
// shares; the face's RunCommand forwards to RunCommandWithStatus).
#pragma once

#include "qrelfw/FWRunCommand.h"
#include "support/QrelFWRunCommandStatus.h"
