/*
 * Turns parsed addresses into list members, and IP ranges into the CIDR blocks that cover them.
 * Both entry points go through splitRange, which picks the IPv4 or IPv6 splitter by object type
 * and hands it the matching callback; the callback builds one address object per block and adds it
 * to the list. One entry point fills a list that already exists, the other wraps a fresh list in
 * an address-set command. Ownership moves only once the receiver has accepted the object.
 */
#include "lang/LangAddressActions.h"

#include <cstring>
#include <memory>

#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressIPv6Range.h"
#include "model/QrelFWObjectType.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWRange.h"

namespace QrelFirewall {

namespace {

// The list owns the block only if add() accepts it; otherwise the unique_ptr frees it on return.
// The result is true either way, so a refused block is not reported to the splitter as a failure.
bool addBlock(void* list, std::unique_ptr<CQrelFWAddress> block) {
  if (static_cast<CQrelFWAddressList*>(list)->add(block.get())) block.release();
  return true;
}

// Splits a range into `list`; false when `addr` is no range or the split fails.
bool splitRange(CQrelFWAddress* addr, CQrelFWAddressList* list, uint8_t* negate) {
  switch (addr->getType()) {
    case FW_OBJ_ADDRESS_IPV4_RANGE: {
      in_addr start{}, end{};
      bool negated = static_cast<CQrelFWAddressIPv4Range*>(addr)->getRange(&start, &end);
      // The blocks are built without negation; the range's own negation leaves only through this
      // pointer.
      if (negate) *negate = negated ? 1 : 0;
      return ipv4range2cidr(start, end, list, addIPv4CidrToList);
    }
    case FW_OBJ_ADDRESS_IPV6_RANGE: {
      in6_addr start{}, end{};
      bool negated = static_cast<CQrelFWAddressIPv6Range*>(addr)->getRange(&start, &end);
      if (negate) *negate = negated ? 1 : 0;
      return ipv6range2cidr(start, end, list, addIPv6CidrToList);
    }
    default:
      return false;
  }
}

bool isRange(const CQrelFWAddress* addr) {
  uint32_t type = addr->getType();
  return type == FW_OBJ_ADDRESS_IPV4_RANGE || type == FW_OBJ_ADDRESS_IPV6_RANGE;
}

}  // namespace

bool addIPv4CidrToList(void* list, in_addr network, unsigned prefix) {
  if (prefix == 32) return addBlock(list, std::make_unique<CQrelFWAddressIPv4>(network, false));
  return addBlock(
      list, std::make_unique<CQrelFWAddressIPv4CIDR>(network, static_cast<uint8_t>(prefix), false));
}

bool addIPv6CidrToList(void* list, in6_addr network, unsigned prefix) {
  if (prefix == 128) return addBlock(list, std::make_unique<CQrelFWAddressIPv6>(network, false));
  return addBlock(
      list, std::make_unique<CQrelFWAddressIPv6CIDR>(network, static_cast<uint8_t>(prefix), false));
}

bool addAddressToList(CQrelFWAddressList* list, CQrelFWAddress* addr) {
  try {
    if (!isRange(addr)) {
      // A member the list refuses (it logs why) is dropped, not leaked.
      if (!list->add(addr)) delete addr;
      return true;
    }
    if (!splitRange(addr, list, nullptr)) return false;
    LogInfo(addr->getType() == FW_OBJ_ADDRESS_IPV4_RANGE
                ? "[INFO] replaced ip range %s to cidr list\n"
                : "[INFO] replaced ipv6 range %s to cidr list\n",
            addr->toString().c_str());
    // Freed only after the log call, which still reads the type and text of the range.
    delete addr;
    return true;
  } catch (...) {
    // The action's contract is yes/no: the parser reports the failure.
    return false;
  }
}

CQrelFWCmdCreateAddrSet* rangeToAddrSetCmd(const pyx_port_t* port, const char* name,
                                           CQrelFWAddress* addr, uint8_t* negate) {
  if (!isRange(addr)) return nullptr;
  auto list = std::make_unique<CQrelFWAddressList>();
  if (!splitRange(addr, list.get(), negate)) return nullptr;
  FWAddrSetID_t id{};
  // The id starts zeroed and the copy stops one byte short of its size, so a NUL always ends it; a
  // longer name is cut.
  std::strncpy(id.id, name, sizeof id.id - 1);
  std::unique_ptr<CQrelFWCmdCreateAddrSet> command(
      new CQrelFWCmdCreateAddrSet(port, id, FW_ADDRSET_TYPE_IP, list.get()));
  // Let go only once the constructor has returned: if it throws, the unique_ptr still frees the
  // list and its blocks.
  list.release();
  LogInfo(addr->getType() == FW_OBJ_ADDRESS_IPV4_RANGE
              ? "[INFO] replaced ip range %s to ipset %s\n"
              : "[INFO] replaced ipv6 range %s to ipset %s\n",
          addr->toString().c_str(), name);
  return command.release();
}

}  // namespace QrelFirewall
