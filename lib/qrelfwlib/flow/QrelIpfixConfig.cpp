/*
 * Keeps the IPFIX message and the state that export runs on apart. load and parse read into a
 * local message and swap it into mMessage only once it parses as complete. apply then runs deploy,
 * which checks the message, passes it to the collector manager and only after that changes the
 * enabled state, domain, timeout and export switch. print, dump and serialize read mMessage, so
 * they also show a configuration that was loaded but not yet applied. There is no locking here:
 * callers must serialise the calls, as the controller does.
 */
#include "flow/QrelIpfixConfig.h"

#include <cassert>

#include "qrelfw/FWFeatureFlags.h"
#include "support/QrelFWException.h"
#include "support/QrelFWFeatureFlags.h"
#include "support/QrelFWFileRead.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWProtoRead.h"
#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {

// Messages are parsed partially and then checked, so that a file without
// the required fields is refused without protobuf's own complaint on stderr;
// a refused file or buffer leaves the message as it was.
namespace {

// Bounds in minutes, both inclusive: 1 and 60 pass, 0 and 61 are refused. The controller
// multiplies the value by 60, so a configured timeout reaches the module as 60 to 3600 seconds.
constexpr int32_t kMinActiveFlowTimeout = 1;
constexpr int32_t kMaxActiveFlowTimeout = 60;

}  // namespace

CQrelIpfixConfig::CQrelIpfixConfig(std::string firewallScript)
    : mCollectorManager(std::make_unique<CQrelIpfixCollectorManager>(std::move(firewallScript))) {}

UtilStatus_t CQrelIpfixConfig::serialize(std::fstream* stream) const {
  assert(stream != nullptr);
  // A configuration never loaded lacks its required fields: nothing to save,
  // rather than the runtime's fatal check.
  if (!mMessage.IsInitialized()) return 0;
  // A failed write gives 0 as well, so a caller cannot tell it from a message that was not ready
  // to save.
  return mMessage.SerializeToOstream(stream) ? UTIL_STATUS_SUCCESS : 0;
}

UtilStatus_t CQrelIpfixConfig::serialize(std::string* /*text*/) const {
  return 0;
}

void CQrelIpfixConfig::load(const char* path) {
  std::string bytes;
  if (ReadConfigFileBytes(path, bytes) != FileReadResult::Ok) {
    LogError("[ERROR] failed to open config file %s\n", path);
    throw CCannotOpenFileException("failed to open config file", path);
  }
  if (LogLevel(FW_LOG_IPFIX) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] opened IPFIX config file: %s\n", LogName(FW_LOG_IPFIX), path);
  tarn::IpfixConfiguration loaded;
  if (!ParseCompleteFromString(&loaded, bytes)) {
    LogError("[ERROR] Invalid IPFIX config file\n");
    throw CInvalidInputDataException("invalid IPFIX config file");
  }
  // The swap leaves the previous message in the local, which frees it on return.
  mMessage.Swap(&loaded);
}

void CQrelIpfixConfig::parse(const void* data, uint32_t length) {
  tarn::IpfixConfiguration parsed;
  if (!ParseCompleteFromArray(&parsed, data, length)) {
    LogError("[ERROR] Parsing error due to invaid IPFIX config file\n");
    throw CInvalidInputDataException("invalid IPFIX config");
  }
  mMessage.Swap(&parsed);
}

uint32_t CQrelIpfixConfig::save(const char* path) {
  if (!SafeSaveConfigFile(path, static_cast<IQrelProtoBufSerialize*>(this),
                          ProtoBufSerializeFileCallback))
    return FW_STATUS_UNKNOWN_ERROR;
  LogInfo("[INFO] Successfully saved config file\n");
  return FW_STATUS_OK;
}

// The printer is the caller's code and runs while the controller holds its lock, so it must not
// call back into the controller. Absent fields read as protobuf defaults, so a message never
// loaded can be printed too.
uint32_t CQrelIpfixConfig::print(fw_pretty_printing_t printer, void* context) const {
  printer(context, "  ipfix enabled : %d\n", mMessage.ipfixenable() ? 1 : 0);
  printer(context, "  observation domain id : %u\n",
          static_cast<unsigned>(mMessage.observationdomainid()));
  printer(context, "  active flow timeout : %u\n",
          static_cast<unsigned>(mMessage.activeflowtimeout()));
  printer(context, "  collector count : %u\n", static_cast<unsigned>(mMessage.collectors_size()));
  for (int i = 0; i < mMessage.collectors_size(); ++i) {
    const tarn::IpfixCollector& collector = mMessage.collectors(i);
    printer(context, "    collector-%d\n", i);
    printer(context, "    ipaddress|port : %s|%d\n", collector.ipaddress().c_str(),
            static_cast<int>(collector.port()));
    printer(context, "    isv6: %d", collector.isv6() ? 1 : 0);
    printer(context, "\n");
  }
  return FW_STATUS_OK;
}

void CQrelIpfixConfig::dump() const {
  // Leaves early so that the collectors are not walked and formatted for output nobody asked for.
  if (LogLevel(FW_LOG_IPFIX) <= 0) return;
  Log(LOG_DEBUG, "[DEBUG(%s)] Enabled|DomainID|FlowTO|NumCollectors : %d|%u|%u|%u\n\n",
      LogName(FW_LOG_IPFIX), mMessage.ipfixenable() ? 1 : 0,
      static_cast<unsigned>(mMessage.observationdomainid()),
      static_cast<unsigned>(mMessage.activeflowtimeout()),
      static_cast<unsigned>(mMessage.collectors_size()));
  for (const tarn::IpfixCollector& collector : mMessage.collectors())
    Log(LOG_DEBUG, "[DEBUG(%s)] IPAddress|port|v6 : %s|%d|%d\n\n", LogName(FW_LOG_IPFIX),
        collector.ipaddress().c_str(), static_cast<int>(collector.port()),
        collector.isv6() ? 1 : 0);
}

// Only invalid input rolls the message back. Other exceptions pass through with mMessage
// unchanged, so that the same configuration can be applied again.
void CQrelIpfixConfig::apply() {
  try {
    deploy();
  } catch (const CInvalidInputDataException&) {
    // Kept, it would be printed and saved, and the next start would load a
    // configuration that cannot take effect.
    mMessage.CopyFrom(mInForce);
    throw;
  }
  // Reached only when deploy returned, so mInForce is what the next refusal falls back to. Before
  // the first success it is an empty message.
  mInForce.CopyFrom(mMessage);
}

void CQrelIpfixConfig::deploy() {
  dump();
  bool enable = mMessage.ipfixenable();
  // Limits count only when export is switched on: a disabled configuration without collectors, or
  // with a timeout of 0, is accepted.
  if (enable) {
    if (mMessage.collectors_size() == 0) {
      LogError("[ERROR] Must have at least 1 collector defined to enable ipfix config\n");
      throw CInvalidInputDataException("no ipfix collector defined");
    }
    // An absent timeout is not an error. It leaves mActiveFlowTimeout as it was, which is 5
    // minutes until an apply has set another value.
    if (mMessage.has_activeflowtimeout() &&
        (mMessage.activeflowtimeout() < kMinActiveFlowTimeout ||
         mMessage.activeflowtimeout() > kMaxActiveFlowTimeout)) {
      LogError("[ERROR] Invalid flow timeout:%d\n", static_cast<int>(mMessage.activeflowtimeout()));
      throw CInvalidInputDataException("Invalid active flow timeout configured");
    }
  }
  // This can throw, so it comes before the assignments below: if it fails, the enabled state,
  // domain, timeout and export flag still describe the last successful apply.
  mCollectorManager->update(mMessage);
  if (enable) {
    mEnabled = 1;
    mObservationDomainId = static_cast<uint32_t>(mMessage.observationdomainid());
    if (mMessage.has_activeflowtimeout())
      mActiveFlowTimeout = static_cast<uint32_t>(mMessage.activeflowtimeout());
    SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 1);
  } else {
    // Domain and timeout keep their old values; the controller does not read them while export is
    // disabled.
    mEnabled = 0;
    SetFeatureFlag(FW_FEATURE_IPFIX_EXPORT, 0);
  }
}

}  // namespace QrelFirewall
