// Handlers of the command table, one declaration per command family.
#pragma once

namespace Qrelioctl {

// getfilters, getfwfilters
int ListFilters(int argc, char** argv);

// getrules, getfwrules, getrulesets
int GetRules(int argc, char** argv);
// getaddrsets, getfwaddrsets
int GetAddrSets(int argc, char** argv);
// deleterules
int DeleteRules(int argc, char** argv);

// addfilter, deletefilter
int AddFilter(int argc, char** argv);
int DeleteFilter(int argc, char** argv);
// getfiltertables, clrpsftable
int GetFilterTables(int argc, char** argv);
int ClearFilterTables(int argc, char** argv);

// createagent, destroyagent
int CreateAgent(int argc, char** argv);
int DestroyAgent(int argc, char** argv);

// createinstance, destroyinstance, replaceinstance, getinstances
int CreateInstance(int argc, char** argv);
int DestroyInstance(int argc, char** argv);
int ReplaceInstance(int argc, char** argv);
int GetInstances(int argc, char** argv);

// createprofile, destroyprofile, getprofiles
int CreateProfile(int argc, char** argv);
int DestroyProfile(int argc, char** argv);
int GetProfiles(int argc, char** argv);

// getexportversion, setexportversion
int GetExportVersion(int argc, char** argv);
int SetExportVersion(int argc, char** argv);

}  // namespace Qrelioctl
