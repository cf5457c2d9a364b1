// Handlers of the command table, one declaration per command family.
#pragma once

namespace Qrelioctl {

// getfilters, getfwfilters
int ListFilters(int argc, char** argv);

// addfilter, deletefilter
int AddFilter(int argc, char** argv);
int DeleteFilter(int argc, char** argv);

}  // namespace Qrelioctl
