// The flat QrelTarn_* entry points: the store's failures become status codes.
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>

#include "api/QrelFWCallbackRefusal.h"
#include "qrelfw/FWContainerService.h"
#include "qrelfw/FWServiceInsertion.h"
#include "service/QrelTarnProtoBuf.h"
#include "service/TarnException.h"
#include "service/TarnLog.h"
#include "support/QrelFWGuard.h"
#include "support/QrelFWPrettyPrinting.h"

using QrelTarn::CQrelTarnProtoBuf;
using QrelTarn::Log;
using QrelTarn::TarnCode;
using QrelTarn::TarnStatus;

namespace {

// The store's own family as its code with an error line; anything else 3,
// with its text or the call's own line.
struct TarnConvention {
  using Code = uint32_t;
  using Own = QrelTarn::CQrelTarnException;
  static constexpr bool kPassesForeign = false;
  const char* unknownText;

  // The number logged is getCode(), while the caller gets TarnCode of the status, so the log line
  // and the return value are read from separate accessors.
  uint32_t own(const QrelTarn::CQrelTarnException& e) const {
    Log(LOG_ERR, "[ERROR] error %d: %s\n", e.getCode(), e.what());
    return TarnCode(e.status());
  }
  // A null e stands for a caught object with no what() to quote. The fallback text goes through
  // "%s", so it is never interpreted as a format string.
  uint32_t foreign(const std::exception* e) const {
    if (e != nullptr)
      Log(LOG_ERR, "[ERROR] caught exception %s\n", e->what());
    else
      Log(LOG_ERR, "%s", unknownText);
    return 3;
  }
};

// Runs `operation` on the store, unless the calling thread runs a callback
// under one of the library's locks: under the store's own (a print function,
// the filter callback), the printing hook for a call that may send commands
// (`sends`), or any other.  Waiting there could be forever, so such a call
// is refused at once, before anything changes.
template <typename Operation>
uint32_t Guarded(const char* name, const char* unknownText, Operation operation,
                 bool sends = false) {
  const bool own = CQrelTarnProtoBuf::mPortLock.heldByCurrentThread() ||
                   (sends && QrelFirewall::PrettyPrintingRunning());
  // A non-zero refusal is returned unchanged as the call's result, and getInstance() is not
  // reached. `own` does not decide alone: the check runs for either value, which covers the other
  // locks too.
  if (const FWStatus_t refused = QrelFirewall::RefuseCallFromCallback(name, own)) return refused;
  return QrelFirewall::Guard(TarnConvention{unknownText}, [&] {
    // The store is fetched inside the guarded lambda, so an exception from getInstance() is
    // converted in the same way as one from the operation.
    return TarnCode(operation(*CQrelTarnProtoBuf::getInstance()));
  });
}

// The types a call takes are checked before the store is reached, so that
// a bad one is told without a device too.
bool oneOf(int type, std::initializer_list<int> types) {
  for (int accepted : types)
    if (type == accepted) return true;
  return false;
}

// Loaded from data and applied.
constexpr std::initializer_list<int> kDataTypes = {
    TARN_CFG_SERVICE_INSTANCE_SET, TARN_CFG_SERVICE_PROFILE_SET, TARN_CFG_CONTAINER_SET};

// Both texts serve as unknownText, so they are logged only when the caught object is not a
// std::exception.
constexpr const char* kCaught = "[ERROR] Caught exception\n";
constexpr const char* kCaughtUnknown = "[ERROR] Caught unknown exception\n";

}  // namespace

uint32_t QrelTarn_LoadConfigFile(int type, const char* path) {
  // The path is tested before the type, so a null path gives 1 even with an unsupported type.
  if (path == nullptr) {
    Log(LOG_ERR, "[ERROR] Filename not provided\n");
    return 1;
  }
  // TARN_CFG_SERVICE_PROFILE_SET is not accepted from a file here, although
  // QrelTarn_LoadConfigData takes it through kDataTypes.
  if (!oneOf(type, {TARN_CFG_SERVICE_INSTANCE_SET, TARN_CFG_CONTAINER_SET,
                    TARN_CFG_PROFILE_SET_FILE, TARN_CFG_PROFILE_FILE}))
    return TarnCode(TarnStatus::Unsupported);
  return Guarded("QrelTarn_LoadConfigFile", kCaught,
                 [&](CQrelTarnProtoBuf& store) { return store.loadFile(type, path); });
}

uint32_t QrelTarn_SaveConfig(int type) {
  // A container set reports success with nothing written, and neither the callback check nor the
  // store is involved.
  if (type == TARN_CFG_CONTAINER_SET) return 0;
  // After this test only two types remain, which is why the choice of file name below can treat
  // everything but the instance set as the profile set.
  if (type != TARN_CFG_SERVICE_INSTANCE_SET && type != TARN_CFG_SERVICE_PROFILE_SET) {
    Log(LOG_ERR, "[ERROR] Unsupported cfg type\n");
    return 7;
  }
  return Guarded("QrelTarn_SaveConfig", kCaughtUnknown, [&](CQrelTarnProtoBuf& store) {
    return store.save(
        type, type == TARN_CFG_SERVICE_INSTANCE_SET ? kTarnInstanceSetFile : kTarnProfileSetFile);
  });
}

uint32_t QrelTarn_PrintConfig(int type, fw_pretty_printing_t fn, void* context) {
  if (fn == nullptr) {
    Log(LOG_ERR, "[ERROR] printf function is not defined\n");
    return 1;
  }
  if (!oneOf(type, {TARN_CFG_SERVICE_INSTANCE_SET, TARN_CFG_SERVICE_PROFILE_SET})) {
    Log(LOG_ERR, "[ERROR] Unsupported cfg type: %d\n\n", type);
    return TarnCode(TarnStatus::Unsupported);
  }
  // fn runs while the store is locked, so a print function that calls back into a Guarded entry
  // point gets a refusal instead of a wait.
  return Guarded("QrelTarn_PrintConfig", kCaught, [&](CQrelTarnProtoBuf& store) {
    return type == TARN_CFG_SERVICE_INSTANCE_SET ? store.printInstances(fn, context)
                                                 : store.printProfileSets(fn, context);
  });
}

uint32_t QrelTarn_HandleFilterEvent(const void* filterRecord, int n) {
  if (filterRecord == nullptr) {
    Log(LOG_ERR, "[ERROR] Invalid Filter data\n");
    return 1;
  }
  // The trailing true marks a call that may send commands, so it is also refused while the
  // pretty-printing hook is running.
  return Guarded(
      "QrelTarn_HandleFilterEvent", kCaught,
      [&](CQrelTarnProtoBuf& store) {
        return store.handleFilterEvent(static_cast<const uint8_t*>(filterRecord), n);
      },
      true);
}

// The checks run in the order data, length, type, and the first failure decides the code. Null
// data with a length of 0 logs "Bad data" only.
uint32_t QrelTarn_LoadConfigData(int type, const char* data, uint32_t len) {
  if (data == nullptr) {
    Log(LOG_ERR, "[ERROR] Bad data\n");
    return 1;
  }
  if (len == 0) {
    Log(LOG_ERR, "[ERROR] Bad len\n");
    return 1;
  }
  if (!oneOf(type, kDataTypes)) return TarnCode(TarnStatus::Unsupported);
  return Guarded("QrelTarn_LoadConfigData", kCaughtUnknown,
                 [&](CQrelTarnProtoBuf& store) { return store.loadData(type, data, len); });
}

uint32_t QrelTarn_ApplyConfig(int type, const TarnFilterCfgParams_t* params) {
  // Only the type is checked before the store is reached; params goes on to store.apply as given,
  // null included.
  if (!oneOf(type, kDataTypes)) return TarnCode(TarnStatus::Unsupported);
  return Guarded(
      "QrelTarn_ApplyConfig", kCaught,
      [&](CQrelTarnProtoBuf& store) { return store.apply(type, params); }, true);
}

uint32_t QrelTarn_ContextToBinary(const PBContext_t* context, void* buffer, uint32_t size,
                                  uint32_t* length) {
  if (context == nullptr || buffer == nullptr || length == nullptr) return 1;
  // The answer is built from the context alone, without the store, so this uses the exception
  // guard directly and skips the callback refusal of Guarded.
  return QrelFirewall::Guard(TarnConvention{kCaught}, [&]() -> uint32_t {
    const char* commandType = nullptr;
    // The type selects the command name written into the response. An unknown type ends with 1 and
    // leaves both *length and the buffer untouched.
    switch (context->cfgType) {
      case QREL_CFG_SERVICE_INSTANCE_SET:
        commandType = "ServiceInstanceSet";
        break;
      case QREL_CFG_SERVICE_PROFILE_SET:
        commandType = "ServiceProfileSet";
        break;
      case QREL_CFG_ADDRSET:
        commandType = "ContainerSet";
        break;
      default:
        Log(LOG_WARNING, "[WARN] Unknown protobuf command type: %d\n",
            static_cast<int>(context->cfgType));
        return 1;
    }
    tarn::Response response;
    response.set_commandtype(commandType);
    // strnlen stops at the end of the array, so an id that fills it without a terminating zero is
    // still read within bounds. The host id below is handled in the same way.
    response.set_responseid(std::string(context->id, strnlen(context->id, sizeof context->id)));
    response.set_generationnumber(static_cast<int64_t>(context->generationNumber));
    response.set_hostid(
        std::string(context->hostId, strnlen(context->hostId, sizeof context->hostId)));
    response.set_status(context->status);
    std::string bytes;
    if (!response.SerializeToString(&bytes)) return 6;
    *length = static_cast<uint32_t>(bytes.size());
    // *length is already set here, so a caller whose buffer is too small learns the size it needs.
    // A response of 40 bytes with size 32 gives *length 40, result 4 and an unchanged buffer.
    if (bytes.size() > size) return 4;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return 0;
  });
}

uint32_t QrelTarn_SetConfigPath(int type, const char* path) {
  // The path belongs to the container service and not to the store, so only the container set type
  // is accepted. Every non-zero answer of that service becomes 3.
  if (type != TARN_CFG_CONTAINER_SET) return 7;
  return ContainerService_SetConfigPath(path) == 0 ? 0 : 3;
}
