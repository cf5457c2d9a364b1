/*
 * Keeps the set of IPFIX collectors in step with the configuration, runs a script to open or close
 * their ports in the host firewall, and sends each message to all of them. update() builds the
 * wanted collectors first, then marks, matches, adds and erases. When it adds any, it resets the
 * template state that send() consults, so the next template message goes out at once. Nothing here
 * takes a lock, so callers must keep update() and send() from overlapping.
 */
#include "flow/QrelIpfixCollectorManager.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "flow/QrelIpfixPacket.h"
#include "lib/qrelfwlib/tarn.pb.h"
#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRunCommandStatus.h"

namespace QrelFirewall {

namespace LE = ByteOrder::LE;
namespace BE = ByteOrder::BE;

namespace {

constexpr uint32_t kTemplateEvery = 30;

}  // namespace

CQrelIpfixCollectorManager::CQrelIpfixCollectorManager(std::string firewallScript)
    : mScript(std::move(firewallScript)) {}

// The collectors, and with them their sockets, go before the firewall rules. A failing script is
// only logged, as a destructor should not throw.
CQrelIpfixCollectorManager::~CQrelIpfixCollectorManager() {
  mCollectors.clear();
  if (!runScript("destroy", std::string()))
    Log(LOG_ERR, "[ERROR] Error while deleting firewall rules for IPFIX collector ports\n");
}

bool CQrelIpfixCollectorManager::runScript(const char* action, const std::string& ports) const {
  // Copies are made because argv needs writable char pointers; they must live until the command
  // returns. An empty port list is left out altogether, so "destroy" can run with no further
  // argument.
  std::string path = mScript, verb = action, list = ports;
  std::vector<char*> argv{path.data(), verb.data()};
  if (!list.empty()) argv.push_back(list.data());
  argv.push_back(nullptr);
  int exitStatus = -1;
  return RunCommandWithStatus(path.c_str(), argv.data(), nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, &exitStatus) &&
         exitStatus == 0;
}

std::vector<std::unique_ptr<CQrelIpfixCollector>> CQrelIpfixCollectorManager::build(
    const tarn::IpfixConfiguration& config) {
  std::vector<std::unique_ptr<CQrelIpfixCollector>> built;
  std::string outsideFailure;
  for (const tarn::IpfixCollector& wanted : config.collectors()) {
    try {
      built.push_back(std::make_unique<CQrelIpfixCollector>(
          wanted.ipaddress().c_str(), static_cast<uint32_t>(wanted.port()), wanted.isv6()));
    } catch (const CSocketException& e) {
      // The host is short of descriptors or buffers: the collector itself is
      // sound.  The rest are still checked, so that a configuration that is
      // wrong is refused as such whatever the host has left.
      Log(LOG_ERR, "[ERROR] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
      // Only the first socket failure is kept for the message, and it is thrown after the loop. A
      // bad address or port throws at once from the clause below and so takes precedence.
      if (outsideFailure.empty())
        outsideFailure = "Error while opening a socket for IPFIX collector " + wanted.ipaddress() +
                         "|" + std::to_string(wanted.port()) + ": " + e.what();
    } catch (const CQrelFWException& e) {
      Log(LOG_ERR, "[ERROR] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
      throw CInvalidInputDataException("Invalid collector configured");
    }
  }
  if (!outsideFailure.empty()) throw CIpfixFWException(outsideFailure.c_str());
  return built;
}

void CQrelIpfixCollectorManager::update(const tarn::IpfixConfiguration& config) {
  // Everything is built before the collectors in place are touched, so that a
  // refusal leaves them as they were.
  std::vector<std::unique_ptr<CQrelIpfixCollector>> built = build(config);
  // Mark and sweep: all are marked stale, a match in the new configuration clears the mark, and
  // what is still marked is erased below.
  for (auto& [id, collector] : mCollectors) collector->setStale(true);

  std::vector<std::unique_ptr<CQrelIpfixCollector>> added;
  for (auto& candidate : built) {
    bool kept = false;
    for (auto& [id, existing] : mCollectors) {
      if (existing->equals(*candidate)) {
        // The existing collector wins so that its sequence numbers carry on; the matching
        // candidate and its new socket are discarded with the built list.
        existing->setStale(false);
        kept = true;
        break;
      }
    }
    if (!kept) added.push_back(std::move(candidate));
  }
  if (!added.empty()) {
    for (auto& collector : added) mCollectors.emplace(++mNextId, std::move(collector));
    mForceTemplates = true;
    mTemplatedDomains.clear();  // the new collectors know none of them
    LogInfo("[INFO] Adding %d new collectors\n", static_cast<int>(added.size()));
  }
  // Collectors just added start out not stale, so this removes only old ones that found no match.
  std::erase_if(mCollectors, [](const auto& entry) { return entry.second->stale(); });
  if (LogLevel(FW_LOG_IPFIX) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Total collectors: %d\n", LogName(FW_LOG_IPFIX),
        static_cast<int>(mCollectors.size()));

  // Each port is listed once, in id order and with a trailing comma: collectors on ports 4739,
  // 4739 and 2055 give "4739,2055,".
  std::string ports;
  std::vector<uint32_t> seen;
  for (const auto& [id, collector] : mCollectors) {
    if (std::find(seen.begin(), seen.end(), collector->port()) != seen.end()) continue;
    seen.push_back(collector->port());
    ports += std::to_string(collector->port()) + ",";
  }
  if (!ports.empty() && config.ipfixenable()) {
    // The collectors have already been replaced by now, so a throw here leaves the new set in
    // place.
    if (!runScript("create", ports))
      throw CIpfixFWException(
          ("Error while creating firewall rules for IPFIX collector ports " + ports).c_str());
  } else if (!runScript("destroy", std::string())) {
    Log(LOG_ERR, "[ERROR] Error while deleting firewall rules for IPFIX collector ports %s\n",
        ports.c_str());
  }
}

// Rewrites the header in place, so a message that has gone out must not be passed in again: a
// length of 20 is stored as bytes 14 00, turned into 00 14, and would be read the second time as
// 5120. A template message that is held back returns with its header untouched.
uint32_t CQrelIpfixCollectorManager::send(uint8_t* message, uint32_t length, bool templateMessage) {
  if (message == nullptr) throw CInvalidInputDataException("Invalid input buffer");
  if (length < IpfixHeader::kSize) throw CInvalidInputDataException("Invalid input buffer");
  const uint32_t domain = LE::get32(message, IpfixHeader::kDomain);
  if (templateMessage) {
    ++mTemplateCalls;
    // A collector drops data whose templates it has not seen in that domain.
    const bool newDomain = mTemplatedDomains.insert(domain).second;
    if (!mForceTemplates && !newDomain && mTemplateCalls % kTemplateEvery != 0) return 0;
    mForceTemplates = false;
  }
  // On entry the sequence field carries the number of records to count for this message, so it is
  // saved before the loop overwrites it. A collector at 100 given a message of 12 sees 100 in the
  // header and stands at 112 afterwards.
  uint32_t count = LE::get32(message, IpfixHeader::kSequence);
  BE::put16(message, IpfixHeader::kVersion, LE::get16(message, IpfixHeader::kVersion));
  BE::put16(message, IpfixHeader::kLength, LE::get16(message, IpfixHeader::kLength));
  BE::put32(message, IpfixHeader::kExportTime, static_cast<uint32_t>(std::time(nullptr)));
  BE::put32(message, IpfixHeader::kDomain, LE::get32(message, IpfixHeader::kDomain));
  for (auto& [id, collector] : mCollectors) {
    BE::put32(message, IpfixHeader::kSequence, collector->sequence(domain));
    try {
      collector->send(message, length);
      // Reached only when the send did not throw, so a failed datagram leaves that collector's
      // sequence where it was.
      collector->advanceSequence(domain, count);
    } catch (const CQrelFWException& e) {
      // One unreachable collector must not keep the others from their records.
      Log(LOG_WARNING, "[WARN] error %d: %s\n", static_cast<int>(e.getCode()), e.what());
    }
  }
  // The result is 0 whether the message was sent, held back or refused by some collector; only bad
  // input is reported, by exception.
  return 0;
}

}  // namespace QrelFirewall
