// Inside view of the feature switches.
#pragma once

namespace QrelFirewall {

// True when either switch holds exactly 1; one locked read.
bool isAnyFeatureOn();

}  // namespace QrelFirewall
