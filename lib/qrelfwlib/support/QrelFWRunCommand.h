// Running helper programs (declared in the public face, which the front end
// shares).
#pragma once

#include "qrelfw/FWRunCommand.h"
