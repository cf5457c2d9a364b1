// Sets a port's spoofguard entry: the MAC, then either a list of up to 256
// addresses or one address-set reference, as 40-byte records; at least one
// record travels.  Takes both objects over once constructed; a refused
// construction leaves them with the caller.
#pragma once

#include <memory>

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWAddress.h"
#include "model/QrelFWAddressEther.h"

namespace QrelFirewall {

class CQrelFWCmdCreateSpoofGuard : public CQrelFWCmdOf<OperationCatalogue::CreateSpoofGuard> {
 public:
  // addresses: a CQrelFWAddressList (of at most 256 members) or a
  // CQrelFWAddrSetID, else CUnsupportedException (7).
  CQrelFWCmdCreateSpoofGuard(const pyx_port_t* port, CQrelFWAddress* addresses,
                             CQrelFWAddressEther* mac);

  // The entry's limit, for a caller that checks a count before reading the
  // records it counts: more than 256 throws CUnsupportedException (7).
  static void checkAddressCount(uint32_t count);

  uint32_t getMsgSize() const override;
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;

 private:
  std::unique_ptr<CQrelFWAddress> m_addresses;
  std::unique_ptr<CQrelFWAddressEther> m_mac;
};

}  // namespace QrelFirewall
