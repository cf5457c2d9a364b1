// The library handle's life cycle, behind FW_Initialize and FW_Exit and for
// the callers inside the library that open a handle of their own.
#include "kernel/QrelFWLibOpen.h"

#include <cstring>
#include <memory>

#include "kernel/QrelFWIOChannelIOCTL.h"
#include "kernel/QrelFWLibHandle.h"
#include "support/QrelFWEntryLog.h"
#include "support/QrelFWException.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWSslNames.h"

using namespace QrelFirewall;

namespace {

const char* const kVersionText = "QRELFW 0.3";

// The option keys each IO type accepts, in order; a type takes from
// minPairs to maxPairs key and value pairs.
struct IOOptions {
  const char* keys[3];
  uint32_t minPairs;
  uint32_t maxPairs;
};

const IOOptions* optionsFor(uint32_t ioType) {
  static const IOOptions kDevice{{"FWIODeviceName"}, 0, 1};
  static const IOOptions kSocket{{"FWIOAddress", "FWIOPort"}, 2, 2};
  static const IOOptions kFile{{"FWIOFileName"}, 1, 1};
  static const IOOptions kMemory{{"FWIOMemory", "FWIOLength"}, 2, 2};
  static const IOOptions kGeneric{
      {"FWIOGenericIO", "FWIOGenericIOInitArg", "FWIOGenericIOContext"}, 1, 3};
  switch (ioType) {
    case FW_IO_DEVICE:
      return &kDevice;
    case FW_IO_TCP_SOCKET:
    case FW_IO_VM_SOCKET:
      return &kSocket;
    case FW_IO_FILE:
      return &kFile;
    case FW_IO_MEMORY:
      return &kMemory;
    case FW_IO_GENERIC:
      return &kGeneric;
    default:
      return nullptr;
  }
}

// Checks the pairs against the type's keys and returns the values (absent
// ones null).
void decodeOptions(uint32_t ioType, uint32_t count, const char** options, const char* values[3]) {
  const IOOptions* accepted = optionsFor(ioType);
  if (accepted == nullptr || count % 2 != 0)
    throw CCannotInitializeIOException(static_cast<int>(ioType));
  const uint32_t pairs = count / 2;
  if (pairs < accepted->minPairs || pairs > accepted->maxPairs)
    throw CCannotInitializeIOException(static_cast<int>(ioType));
  if (pairs > 0 && options == nullptr) throw CCannotInitializeIOException(static_cast<int>(ioType));
  for (uint32_t i = 0; i < pairs; ++i) {
    const char* key = options[2 * i];
    if (key == nullptr || std::strcmp(key, accepted->keys[i]) != 0)
      throw CCannotInitializeIOException(static_cast<int>(ioType));
    values[i] = options[2 * i + 1];
  }
}

CQrelFWIOChannel* makeChannel(uint32_t ioType, uint32_t count, const char** options) {
  const char* values[3] = {nullptr, nullptr, nullptr};
  decodeOptions(ioType, count, options, values);
  switch (ioType) {
    case FW_IO_DEVICE: {
      // Only a call without options means the default device; a null path
      // given by name opens nothing.
      const char* device = count == 0 ? CQrelFWIOChannelIOCTL::ioctl_devname : values[0];
      return CQrelFWIOChannel::newIOChannel(ioType, device, nullptr, nullptr);
    }
    case FW_IO_GENERIC: {
      void** context = reinterpret_cast<void**>(const_cast<char*>(values[2]));
      return CQrelFWIOChannel::newIOChannel(ioType, values[0], values[1], context);
    }
    default:
      return CQrelFWIOChannel::newIOChannel(ioType, values[0], values[1], nullptr);
  }
}

}  // namespace

FWStatus_t QrelFirewall::OpenLibrary(const void* token, uint32_t ioType, uint32_t count,
                                     const char** options, FWLibHandle_t* out) {
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] %s. build # %s.\n", LogName(FW_LOG_API), "FW_Initialize",
        kVersionText);
  if (token == nullptr) {
    // The token is read by nobody, so a caller who leaves it out would
    // otherwise see only "invalid argument".
    Log(LOG_WARNING, "[WARN] FW_Initialize: the caller's token is null\n");
    return FW_STATUS_INVALID_ARGUMENT;
  }
  if (out == nullptr) return FW_STATUS_INVALID_ARGUMENT;
  *out = nullptr;
  // Its callers inside the library take a status as well.
  FWStatus_t status = Guard(LibraryConvention{"FW_Initialize"}, [&]() -> FWStatus_t {
    std::unique_ptr<fwlibhandle_> handle(fwlibhandle_::newHandle());
    CQrelFWIOChannel* channel = makeChannel(ioType, count, options);
    if (channel == nullptr) throw CCannotInitializeIOException(static_cast<int>(ioType));
    FWStatus_t attached = handle->setIOChannel(channel);
    if (attached != FW_STATUS_OK) return attached;
    // Inside the guard: filling the name maps allocates, and nothing thrown
    // may leave the entry point.
    InitSslVersionNames();
    InitCipherSuiteNames();
    *out = handle.release();
    return FW_STATUS_OK;
  });
  if (status != FW_STATUS_OK) return LogEntryPointResult("FW_Initialize", status);
  if (LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Qrel Firewall library is initialized.\n", LogName(FW_LOG_API));
  return FW_STATUS_OK;
}

FWStatus_t QrelFirewall::CloseLibrary(FWLibHandle_t lib) {
  LogEntryPoint("FW_Exit");
  if (lib == nullptr) return LogEntryPointResult("FW_Exit", FW_STATUS_INVALID_ARGUMENT);
  FWStatus_t status = Guard(LibraryConvention{"FW_Exit"}, [&]() -> FWStatus_t {
    delete lib;
    return FW_STATUS_OK;
  });
  if (status == FW_STATUS_OK && LogLevel(FW_LOG_API) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Qrel Firewall library %s has exited.\n", LogName(FW_LOG_API),
        kVersionText);
  return status;
}
