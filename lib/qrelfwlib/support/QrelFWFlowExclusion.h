// Flow exclusion: the ethertype and protocol lists as text, and the
// exclusion record printed in its short and long forms (declared with the
// other flow-exclusion texts in the public face).
#pragma once

#include "qrelfw/FWFlowExclusionText.h"
