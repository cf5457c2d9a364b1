// FW_* calls over the spoofguard commands.
#include <cstring>
#include <memory>

#include "api/QrelFWCmdWrapper.h"
#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWCmdCheckSpoofGuard.h"
#include "kernel/QrelFWCmdCreateSpoofGuard.h"
#include "kernel/QrelFWCmdDeleteSpoofGuard.h"
#include "kernel/QrelFWCmdGetSpoofGuardStat.h"
#include "model/QrelFWAddressList.h"
#include "qrelfw/FWSpoofGuard.h"
#include "wire/OperationCatalogue.h"

using namespace QrelFirewall;
using Entry = OperationCatalogue::CheckSpoofGuard;

namespace {

// An address list holds plain IPv4 and IPv6 addresses only; the first record
// alone tells an address-set reference.  A count past the entry's limit is
// refused by the limit, before any record it counts is read.
bool spoofGuardRecordsOk(const FWAddress_t* ips, uint32_t count) {
  // The first record is read whatever count says, so ips has to point to at least one readable
  // record.
  if (ips == nullptr) return false;
  // True does not mean that a count past the limit is accepted. It only passes the decision to
  // checkAddressCount in spoofGuardAddresses, so with 257 records none beyond the first is looked
  // at here.
  if (ips[0].type() == FW_ADDR_ADDRSET || count > kFWSpoofGuardMaxAddresses) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (ips[i].type() != FW_ADDR_IPV4 && ips[i].type() != FW_ADDR_IPV6) return false;
  return true;
}

// The caller owns the returned object. For an address-set reference only the first record is used
// and count is ignored. Relies on spoofGuardRecordsOk having passed, since ips is read without a
// null test.
CQrelFWAddress* spoofGuardAddresses(const FWAddress_t* ips, uint32_t count) {
  if (ips[0].type() == FW_ADDR_ADDRSET) return CQrelFWAddress::newFromMsgBuf(&ips[0]);
  // This has to come before the loop, because records of an oversized list have not had their
  // types checked.
  CQrelFWCmdCreateSpoofGuard::checkAddressCount(count);
  auto list = std::make_unique<CQrelFWAddressList>();
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&ips[i]));
    // Ownership moves to the list only when add() returns true. Otherwise the member is destroyed
    // at the end of this round.
    if (list->add(member.get())) member.release();
  }
  return list.release();
}

}  // namespace

FWStatus_t FW_CreateSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param,
                               const FWAddress_t* ips, uint32_t count, fw_ether_t mac) {
  return RunCommandWrapper(
      "FW_CreateSpoofGuard", lib, param, [&] { return spoofGuardRecordsOk(ips, count); },
      [&] {
        auto ether = std::make_unique<CQrelFWAddressEther>(mac, false);
        std::unique_ptr<CQrelFWAddress> addresses(spoofGuardAddresses(ips, count));
        // The smart pointers let go only after the constructor has returned. If it throws, or
        // building the addresses does, they still free what was made; releasing earlier would leak
        // it.
        auto* cmd = new CQrelFWCmdCreateSpoofGuard(port, addresses.get(), ether.get());
        addresses.release();
        ether.release();
        return cmd;
      },
      NoCopyOut);
}

FWStatus_t FW_DeleteSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param, fw_ether_t mac) {
  return RunCommandWrapper(
      "FW_DeleteSpoofGuard", lib, param, NoArguments,
      [&] { return new CQrelFWCmdDeleteSpoofGuard(port, new CQrelFWAddressEther(mac, false)); },
      NoCopyOut);
}

FWStatus_t FW_CheckSpoofGuard(FWLibHandle_t lib, pyx_port_t* port, void* param, uint32_t* enabled,
                              FWAddress_t* addrs, uint32_t* count, fw_ether_t* mac) {
  return RunCommandWrapper(
      "FW_CheckSpoofGuard", lib, param, [&] { return enabled && addrs && count && mac; },
      [&] { return new CQrelFWCmdCheckSpoofGuard(port); },
      [&](const uint8_t* reply) -> FWStatus_t {
        *enabled = ByteOrder::LE::get8(reply, Entry::kFlags) & 1u;
        // The flag and the MAC are filled in even when the address buffer turns out to be too
        // small.
        std::memcpy(mac->octet, reply + Entry::kMac, sizeof mac->octet);
        // *count is the caller's capacity on entry and the number of addresses on return. With
        // room for 4 and 6 in the reply, *count becomes 6, no address is copied and
        // FW_STATUS_BUFFER_TOO_SMALL tells the caller to retry with more room. A capacity of 500
        // is first cut to the entry's 256.
        const uint32_t n = ByteOrder::LE::get32(reply, Entry::kCount);
        // The entry itself has room for no more than 256 records.
        const uint32_t room =
            *count < kFWSpoofGuardMaxAddresses ? *count : kFWSpoofGuardMaxAddresses;
        *count = n;
        if (n > room) return FW_STATUS_BUFFER_TOO_SMALL;
        std::memcpy(addrs, reply + Entry::kRecords, static_cast<size_t>(n) * FWAddress_t::kSize);
        return FW_STATUS_OK;
      });
}

FWStatus_t FW_GetSpoofGuardStat(FWLibHandle_t lib, pyx_port_t* port, void* param,
                                FWSpoofGuardStat_t* stat) {
  return RunCommandWrapper(
      "FW_GetSpoofGuardStat", lib, param, [&] { return stat != nullptr; },
      [&] { return new CQrelFWCmdGetSpoofGuardStat(port); },
      [&](const uint8_t* reply) { std::memcpy(stat->raw, reply, FWSpoofGuardStat_t::kSize); });
}
