// The collectors of the applied configuration, the host-firewall script that
// opens their ports, and the sending of one message to all of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "flow/QrelIpfixCollector.h"

namespace tarn {
class IpfixConfiguration;
}

namespace QrelFirewall {

inline constexpr const char* kIpfixFirewallScript = "/bin/qrel_ipfix_firewall.sh";

class CQrelIpfixCollectorManager {
 public:
  // The script is the host's; tests name a stand-in.
  explicit CQrelIpfixCollectorManager(std::string firewallScript = kIpfixFirewallScript);
  ~CQrelIpfixCollectorManager();
  CQrelIpfixCollectorManager(const CQrelIpfixCollectorManager&) = delete;
  CQrelIpfixCollectorManager& operator=(const CQrelIpfixCollectorManager&) = delete;

  // Keeps the collectors that stay (with their sockets and sequences), adds
  // the new ones, drops the rest, then opens or closes their ports.
  // CInvalidInputDataException for a collector that the configuration gets
  // wrong (address, port); CIpfixFWException when a collector's socket cannot
  // be made, the collectors then unchanged, or when the ports cannot be opened.
  void update(const tarn::IpfixConfiguration& config);
  // Sends a message built by CQrelIpfixPacket to every collector, turning its
  // header into wire order.  A template message goes out only on every 30th
  // call, at once after collectors were added, and on the first call for an
  // observation domain, so that its data can be read from the first message.
  uint32_t send(uint8_t* message, uint32_t length, bool templateMessage);

  const std::map<uint32_t, std::unique_ptr<CQrelIpfixCollector>>& collectors() const {
    return mCollectors;
  }

 private:
  // Every collector of the configuration, refused as update() says.
  static std::vector<std::unique_ptr<CQrelIpfixCollector>> build(
      const tarn::IpfixConfiguration& config);
  bool runScript(const char* action, const std::string& ports) const;

  std::string mScript;
  uint32_t mNextId = 0;
  std::map<uint32_t, std::unique_ptr<CQrelIpfixCollector>> mCollectors;
  uint32_t mTemplateCalls = 0;
  bool mForceTemplates = false;
  // The observation domains whose templates every collector has received.
  std::set<uint32_t> mTemplatedDomains;
};

}  // namespace QrelFirewall
