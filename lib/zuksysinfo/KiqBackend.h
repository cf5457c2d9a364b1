// Where the system-information calls are answered (private to the library):
// the kernel, through the hypervisor system calls, or a recorded cache file,
// which is read-only.  Kiq_UseCache and Kiq_StopCache choose; every call
// asks KiqBackend_Current() and tests nothing else.
#pragma once

#include <cstdint>

#include "zuksysinfo/KiqNodes.h"
#include "zuksysinfo/KiqParams.h"

// A node call's arguments once prepared: the node, the module it belongs to
// (0 for compiled nodes) and its arguments as one packed instance list.
struct KiqNodeArgs {
  uint32_t node;
  uint32_t module;
  KiqParamHandle list;
};

class KiqBackend {
 public:
  virtual ~KiqBackend() = default;

  virtual KIQ_Status get(const KiqNodeArgs& a, void* out, uint32_t outLen) = 0;
  // The whole buffer is handed over; its capacity stays the caller's.
  virtual KIQ_Status getBlob(const KiqNodeArgs& a, KiqBlob* blob) = 0;
  virtual KIQ_Status call(const KiqNodeArgs& a, uint32_t arg) = 0;
  // `input` may be null: an empty plain list.
  virtual KIQ_Status setList(const KiqNodeArgs& a, KiqParamHandle input, void* out,
                             uint32_t outLen) = 0;
  virtual KIQ_Status setValue(const KiqNodeArgs& a, const uint64_t* value, uint32_t valueLen,
                              void* out, uint32_t outLen) = 0;
  virtual KIQ_Status setBlob(const KiqNodeArgs& a, KiqBlob* in, KiqBlob* out) = 0;
  // Empties `out`, then fills it with the node's instances.
  virtual KIQ_Status list(const KiqNodeArgs& a, KiqParamHandle out) = 0;

  // *id is kKiqNone on entry.
  virtual KIQ_Status moduleId(const char* name, uint32_t* id) = 0;
  // A module node's 61-byte record and its name.
  virtual KIQ_Status moduleNodeRecord(uint32_t node, uint32_t module, uint8_t* record, char* name,
                                      uint32_t nameLen) = 0;
  virtual KIQ_Status moduleFirstNode(uint32_t module, uint32_t* first) = 0;
  // The type of a module node's get (which 0), set output (1) or set input
  // (2) data; *type stays null for a node without one.
  virtual KIQ_Status moduleType(uint32_t node, uint32_t module, int which,
                                const KiqTypeDef** type) = 0;
  virtual bool isValidNode(uint32_t node, uint32_t module) = 0;

  // The version text of the kernel the answers come from; KIQ_DEFS_MISMATCH
  // when its definitions are not the compiled ones.
  virtual KIQ_Status version(char* buf, uint32_t len) = 0;
};

KiqBackend& KiqBackend_Current();
KiqBackend& KiqBackend_Kernel();
KiqBackend& KiqBackend_Cache();

// The type named in a node's 61-byte record for `which` (as moduleType),
// fetched from the kernel.
KIQ_Status KiqType_FetchForRecord(const uint8_t* record, uint32_t module, int which,
                                  const KiqTypeDef** type);

// Reads the kernel's node checksums through `kernel` and turns node-id
// remapping on (KiqRemap_Active), unless it is on already.
void KiqRemap_Enable(KiqBackend& kernel);
