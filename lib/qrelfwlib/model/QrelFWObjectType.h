// Object type ids returned by IQrelFWObject::getType.  For single addresses
// the id equals the record type of FWAddress_t; kernel command classes use
// FW_OBJ_CMD_BASE plus their opcode.  The numbers are fixed.
#pragma once

#include <cstdint>

namespace QrelFirewall {

enum FWObjectType : uint32_t {
  FW_OBJ_ADDRESS_ANY = 0,
  FW_OBJ_ADDRESS_IPV4 = 1,
  FW_OBJ_ADDRESS_IPV6 = 2,
  FW_OBJ_ADDRESS_IPV4_RANGE = 3,
  FW_OBJ_ADDRESS_IPV6_RANGE = 4,
  FW_OBJ_ADDRESS_IPV4_CIDR = 5,
  FW_OBJ_ADDRESS_IPV6_CIDR = 6,
  FW_OBJ_ADDRESS_ETHER = 7,
  FW_OBJ_ADDRESS_ETHER_RANGE = 8,
  FW_OBJ_ADDRESS_ETHER_MASK = 9,
  FW_OBJ_ADDRESS_VNIC = 10,  // record type only, no class
  FW_OBJ_ADDRSET_ID = 11,
  FW_OBJ_ADDRESS_IP_LIST = 12,
  FW_OBJ_ADDRESS_MAC_LIST = 13,
  FW_OBJ_PROTOCOL = 14,
  FW_OBJ_RULE_ACTION = 15,
  FW_OBJ_RULE = 16,
  FW_OBJ_RULE_LIST = 17,
  FW_OBJ_CMD_CONFIG = 18,
  FW_OBJ_CMD_BASE = 18,  // kernel command classes: 18 + opcode (19 to 67)
  FW_OBJ_PROTOSPEC_MIN = 68,
  FW_OBJ_PROTOSPEC_L4PORT = 69,
  FW_OBJ_PROTOSPEC_L4PORT_RANGE = 70,
  FW_OBJ_PROTOSPEC_L4PORT_SET = 71,
  FW_OBJ_PROTOSPEC_TCP_FLAGS = 72,
  FW_OBJ_PROTOSPEC_TCP_OPTIONS = 73,
  FW_OBJ_PROTOSPEC_ICMP_TYPE = 74,
  FW_OBJ_PROTOSPEC_STATELESS = 75,
  FW_OBJ_PROTOSPEC_DSCP = 76,
  FW_OBJ_PROTOSPEC_MAX = 77,
  FW_OBJ_PROTOSPEC_LIST = 78,
  FW_OBJ_CMD_LIST = 79,
  FW_OBJ_CONNECTION_LIST = 80,
  FW_OBJ_ID_LIST = 81,
  FW_OBJ_ADDRESS_LIST = 83,
  FW_OBJ_ATTRIBUTE = 84,
};

}  // namespace QrelFirewall
