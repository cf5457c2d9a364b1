// Handlers of the command table, one declaration per command family.
#pragma once

namespace Qrelioctl {

// getfilters, getfwfilters
int ListFilters(int argc, char** argv);

}  // namespace Qrelioctl
