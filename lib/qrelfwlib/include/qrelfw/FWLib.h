// The firewall library's life cycle and common services: opening and
// closing the library (FW_Initialize, FW_Exit), the status texts, the result
// printing hook, the log components with their levels, and FW_Log.  Nothing
// thrown leaves a call that returns a status.
//
// FW_Initialize takes its IO channel as key and value text pairs; the keys
// must stand in the listed order and the count must be exact:
//   1 device     none ("/dev/qrel"), or FWIODeviceName path
//   2 TCP        FWIOAddress host, FWIOPort service
//   3 VM socket  FWIOAddress context id, FWIOPort port (decimal)
//   4 file       FWIOFileName path
//   5 memory     FWIOMemory buffer address, FWIOLength address of a u32 capacity
//   6 generic    FWIOGenericIO address of an FWGenericIOOps_t
//                [, FWIOGenericIOInitArg init argument
//                 [, FWIOGenericIOContext address of a void* receiving the channel handle]]
// Values that are addresses travel as the option's pointer itself.
//
// Threads: a handle serves one thread at a time (its channel holds one
// conversation); separate handles may be used on separate threads.  The
// printing hook, the log levels, FW_Log and FW_RegisterComponent may be used
// from any thread; FW_GetErrorString's text for an unknown code lives in one
// buffer that the next such call overwrites.
//
// Callbacks must not call back into what called them.  Some run while the
// library holds a lock: the printing function (under the printers' lock),
// the print functions of QrelTarn_PrintConfig, ContainerService_Print,
// FW_PrintContainerService and IpfixController_PrintConfig, the filter
// callback of QrelTarn_ApplyConfig, and a generic channel's operations while
// the container service deploys through it.  From inside any of them every
// call that takes the lock of the service-insertion store, the container
// service, the flow tables or the IPFIX controller answers 7 at once, before
// it changes anything, on that thread only; other threads wait as before.
// Those calls are the QrelTarn_* calls but QrelTarn_ContextToBinary and
// QrelTarn_SetConfigPath; ContainerService_ApplyContainerSet,
// ContainerService_ApplyContainerSetData, ContainerService_LoadContainerSetFile,
// ContainerService_Print and FW_PrintContainerService; RuleService_Apply,
// RuleService_UpdateContainers and RuleService_CleanupUnusedContainers; every
// IpfixController_* call; FW_AddFilterFlows, FW_DeleteFilterFlows,
// FW_CreateFlowRecords and FW_CreateRealTimeFlowRecords.  Calls that send
// through a library handle stay open to those callbacks but the printing
// function: from inside it, every call that sends through a library handle
// (the FW_* commands, FW_EvaluateConfigFile, FW_EvaluatePBConfig,
// FW_PostEvaluatePBConfig, the RuleService_* calls that take a handle) and
// FW_Exit answer 7 at once too, and FW_SetLibPrettyPrinting changes nothing
// and logs why.  A generic channel's operations run inside the call that
// sends: they must not close the handle they serve.
#pragma once

#include <cstdint>

#include "qrelfw/FWStatus.h"

namespace QrelFirewall {
class fwlibhandle_;
}
typedef QrelFirewall::fwlibhandle_* FWLibHandle_t;

typedef int (*fw_pretty_printing_t)(void* context, const char* format, ...);

// A caller-supplied IO channel.  Every operation answers 0 on success or an
// FWStatus_t; `reserved` is kept and never called.
typedef FWStatus_t (*fw_generic_io_init_t)(void* initArg, void** channel);
typedef FWStatus_t (*fw_generic_io_exit_t)(void* channel);
typedef FWStatus_t (*fw_generic_io_request_t)(void* channel, void* message, uint32_t length,
                                              uint32_t param);
struct FWGenericIOOps_t {
  fw_generic_io_init_t init;
  fw_generic_io_exit_t exit;
  fw_generic_io_request_t request;
  void* reserved;
};

enum : uint32_t {
  FW_IO_DEVICE = 1,
  FW_IO_TCP_SOCKET = 2,
  FW_IO_VM_SOCKET = 3,
  FW_IO_FILE = 4,
  FW_IO_MEMORY = 5,
  FW_IO_GENERIC = 6,
};

// The interface version a caller passes to FW_Initialize.
inline constexpr uint32_t FW_LIB_VERSION = 0x10000;

// Opens a handle on the channel that ioType and options name.  `version` is
// FW_LIB_VERSION and is not examined.  `token` is any non-null pointer the
// caller chooses (its name as text will do, e.g. "myapp"): the library reads
// nothing through it, but a null token is refused with 3, a "[WARN]" log line
// and *out left as it was; a null out is 3 too.  Options that do not match
// the table give 10.  On any other failure *out is null.  The handle is the
// caller's until FW_Exit.
FWStatus_t FW_Initialize(uint32_t version, const void* token, uint32_t ioType, uint32_t count,
                         const char** options, FWLibHandle_t* out);
// Closes the handle with its channel; 3 for null.
FWStatus_t FW_Exit(FWLibHandle_t lib);

const char* FW_GetErrorString(FWStatus_t status);

// A null function removes the hook; printers then print nothing.
void FW_SetLibPrettyPrinting(fw_pretty_printing_t function, void* context);

// 3 for a null name or id or a name over 15 characters; 54 with 64
// components in use.
FWStatus_t FW_RegisterComponent(const char* name, uint32_t* id);
// Components are never removed: always 7.
FWStatus_t FW_UnregisterComponent(uint32_t id);
// "all" for 255, "unknown" for an id not in use.
const char* FW_GetComponentName(uint32_t id);
// 64 when no component has the name (any case), or for null.
uint32_t FW_GetComponentId(const char* name);
uint32_t FW_GetMaxComponent();
// 255 sets every component; an unknown one changes nothing.
void FW_SetVerboseLevel(uint32_t component, uint32_t level);
// 53 for an unknown component, 3 for a null level.
FWStatus_t FW_GetVerboseLevel(uint32_t component, uint32_t* level);
// 3 for a null format, a priority other than 7, 6, 4 and 3, or an unknown
// component.
FWStatus_t FW_Log(uint32_t priority, uint32_t component, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
