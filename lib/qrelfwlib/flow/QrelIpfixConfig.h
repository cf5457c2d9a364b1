// The IPFIX configuration: the message as last loaded or parsed, and the
// state of the last successful apply (enabled, domain, timeout, collectors).
// Loading changes only the message; nothing reaches the collectors, the host
// firewall or the export switch before apply().  A message that apply()
// refuses as invalid is dropped again, so that printing and saving never
// show a configuration that could not take effect.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "config/IQrelProtoBufSerialize.h"
#include "flow/QrelIpfixCollectorManager.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWLib.h"

namespace QrelFirewall {

class CQrelIpfixConfig : public IQrelProtoBufSerialize {
 public:
  static constexpr uint32_t kDefaultActiveFlowTimeout = 5;  // minutes

  explicit CQrelIpfixConfig(std::string firewallScript = kIpfixFirewallScript);

  // The file form: the message serialised plainly; there is no string form.
  UtilStatus_t serialize(std::fstream* stream) const override;
  UtilStatus_t serialize(std::string* text) const override;

  // CCannotOpenFileException (12) or CInvalidInputDataException (4).
  void load(const char* path);
  // CInvalidInputDataException (4).
  void parse(const void* data, uint32_t length);
  // 0, or 5 when the file cannot be written.
  uint32_t save(const char* path);
  uint32_t print(fw_pretty_printing_t printer, void* context) const;
  // Refuses (4) an enabled configuration without collectors or with a
  // timeout outside 1 to 60 minutes, and one with a collector whose address
  // or port is wrong; the message is then the one in force again (that of the
  // last successful apply, or the empty one).  A collector whose socket cannot
  // be made throws 6 before the collectors change; a failing port script
  // throws 6 after they were updated; either way the message stays for a
  // retry.  The applied state changes only on success.
  void apply();

  bool enabled() const { return mEnabled != 0; }
  uint32_t activeFlowTimeout() const { return mActiveFlowTimeout; }
  uint32_t observationDomainId() const { return mObservationDomainId; }
  CQrelIpfixCollectorManager* collectorManager() { return mCollectorManager.get(); }
  tarn::IpfixConfiguration& message() { return mMessage; }

 private:
  void dump() const;
  void deploy();

  tarn::IpfixConfiguration mMessage;
  // The message of the last successful apply.
  tarn::IpfixConfiguration mInForce;
  uint32_t mEnabled = 0;
  uint32_t mActiveFlowTimeout = kDefaultActiveFlowTimeout;
  uint32_t mObservationDomainId = 0;
  std::unique_ptr<CQrelIpfixCollectorManager> mCollectorManager;
};

}  // namespace QrelFirewall
