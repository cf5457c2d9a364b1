// Service insertion: the process-wide store of service instances, service
// profiles, profile sets and per-vNIC slots; loading, saving and printing its
// files, importing configuration messages, applying them to the firewall
// device and reacting to filter events.
//
// Every entry returns 0 on success, else 1 (missing argument), 2 (invalid
// input, or a configuration refused), 3 (unexpected failure), 6 (serialisation
// or save failure), 7 (unsupported type, or a call back, see below), 8 (the
// device refused a request), 10 (no profile for a filter's slot, or a profile
// missing), 11 (the filter callback failed) or 12 (device, file or library
// unavailable).  Missing arguments and unsupported types are answered before
// anything else, without a device too.
//
// An apply goes on through every instance and vNIC whatever the ones before
// answered; its result is the first failure, each logged with its instance
// or vNIC and the cause.  A change that is in force but could not be saved
// (a container set's auto-save, the unused containers an apply of profile
// sets drops) answers 6.  What an apply or a filter event could not deploy
// on a vNIC is tried again by the next apply of type 1 or 2, and a container
// set's changes stay held until an apply of type 3 took them to every vNIC:
// a later apply of type 1 or 2 answers the same failure or deploys it, never
// 0 while a filter is behind the store, and so does one of type 3 for the
// changes it holds.
//
// Of the profiles that claim a vNIC's slot (those of the instance on that
// slot that a profile set binds to the vNIC), the preferred one has the
// highest priority, and among equal priorities the greatest id; an apply
// gives it to the slot's filter.  Which profile a filter runs is the
// kernel's to say: the filter list that applies of types 1 and 2 are given,
// and a filter event's record.  The kernel keeps a filter's rulesets and
// address sets per port (a vNIC's filters of one instance); beside it the
// store keeps which rules each port of a vNIC that profile sets bind has in
// force, and a container change (an apply of type 3, or of type 2 for the
// containers of the profile sets loaded) reaches every such port for those
// rules: not for what a load not applied yet, or a switch refused, would put
// there.  A profile given again with other rules, a switch refused, a
// profile withdrawn whose filter is still there all leave a port its rules.
// A switch puts the new rules in before the old come off, and one the store
// can see would fail (a container the new rules name is not held, a rule
// that does not build) is refused before the filter changes, as is one the
// kernel refuses; when the kernel refuses a step of it, the port gets the
// rules it had back, so that no port is left without rules or with a set
// whose rule is gone.  The next apply of type 1 or 2 tries again.
//
// A port whose rules the store cannot name (the daemon started since they
// were deployed and could not deploy them again, or the kernel refused both
// a step and putting the rules back) gets the rules of the profile the
// kernel says it runs deployed whole by the next apply of type 3, when the
// store holds that profile; one running a profile the store does not hold
// gets no container change.  An apply of type 3 answers 0 only when every
// port took the change, and a port whose last filter the kernel no longer
// has is forgotten.  A filter that no profile claims any more on a vNIC that
// no profile set binds keeps what it holds.
//
// The calls may come from several threads; those that reach the store run
// one at a time.  The print function of QrelTarn_PrintConfig and the filter
// callback of QrelTarn_ApplyConfig run under the store's lock while the
// others wait: from inside them every call that reaches the store answers 7
// at once, before it changes anything, on that thread only
// (QrelTarn_ContextToBinary and QrelTarn_SetConfigPath do not reach it); so
// do the calls of the container service, the flow tables and IPFIX that
// qrelfw/FWLib.h lists.  A call that reaches the store from inside another
// callback that runs under a lock (a container service's print function,
// the printing hook) answers 7 the same way.
#pragma once

#include <cstdint>

#include "qrelfw/FWLib.h"
#include "qrelfw/FWProtoBufConfig.h"

enum TarnCfgType_t : int {
  TARN_CFG_SERVICE_INSTANCE_SET = 1,
  TARN_CFG_SERVICE_PROFILE_SET = 2,
  TARN_CFG_CONTAINER_SET = 3,
  TARN_CFG_PROFILE_SET_FILE = 4,
  TARN_CFG_PROFILE_FILE = 5,
};

// Asks the host process to add (add = 1) or remove (0) the filter of a vNIC
// slot; `params` is the filter-parameter block.  A negative result fails.
typedef int (*TarnFilterCallback_t)(const char* vnicId, int slot, const void* params, int add);

// Apply types 1 and 2 read it when a vNIC's filters are reconciled (1 when
// it is null then); type 3 does not.
struct TarnFilterCfgParams_t {
  const void* records;  // the vNIC's 642-byte filter records, back to back
  uint32_t length;      // their total length in bytes (whole records read)
  TarnFilterCallback_t callback;
  char ownAgent[100];  // filters of this agent are not service filters
};

inline constexpr const char* kTarnInstanceSetFile = "/etc/ostrel/qrel_tarn/qrel_SIset.dat";
inline constexpr const char* kTarnProfileSetFile =
    "/etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat";
inline constexpr const char* kTarnProfileFile = "/etc/ostrel/qrel_tarn/qrel_SP.dat";

// Types 1, 3, 4 and 5; 1 for a null path; 2 for a file that does not parse
// or is refused (a container set's file too when it cannot be read), 12 for
// another that cannot be read.  A profile that a profile file (5) holds but
// that can no longer be made is left out, with the cause logged, and the
// rest loads; a profile-set file (4) then loads its sets without it.  Both
// loads answer 2 for it.
uint32_t QrelTarn_LoadConfigFile(int type, const char* path);
// Types 1 and 2 write their files; type 3 is 0 at once.  6 when a file
// could not be written whole, or type 1 has loaded nothing since its last
// save.
uint32_t QrelTarn_SaveConfig(int type);
// Types 1 and 2; 1 for a null function.
uint32_t QrelTarn_PrintConfig(int type, fw_pretty_printing_t fn, void* context);
// One 642-byte filter record; 1 for null; 0 for a vNIC the store does not
// hold; 1 for a filter name without a slot; 10 when no profile of the
// filter's instance is preferred on its slot; else what applying the profile
// to the filter answers (2, 3 or 8).
uint32_t QrelTarn_HandleFilterEvent(const void* filterRecord, int n);
// Types 1, 2 and 3; 1 for null data or a length of 0; 2 for bytes that do
// not parse or a configuration refused, which changes nothing; 6 for a
// container set applied whose auto-save failed.  The container names a type
// 3 load changes add to those held for the next apply of type 3.
uint32_t QrelTarn_LoadConfigData(int type, const char* data, uint32_t len);
// Types 1, 2 and 3: the first failure (2, 3, 8, 10 or 11; 1 when a vNIC's
// filters need the parameters or their callback and there are none), or 6
// when type 2 dropped unused containers without saving them.  Type 3 with
// no container set loaded since its last apply that reached every vNIC
// answers 3.
uint32_t QrelTarn_ApplyConfig(int type, const TarnFilterCfgParams_t* params);
// The tarn.Response of a context of type 9, 10 or 3: 1 for a bad argument or
// type, 6 when it does not serialise, 4 with *length the size needed when it
// does not fit.
uint32_t QrelTarn_ContextToBinary(const PBContext_t* context, void* buffer, uint32_t size,
                                  uint32_t* length);
// Where the container service auto-saves (type 3 only; any other type 7);
// 3 when it refuses the path, a null one included.
uint32_t QrelTarn_SetConfigPath(int type, const char* path);
