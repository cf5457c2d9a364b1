// Creates (or replaces) an address set with its members: the name, the
// count, the transaction state (3, bit 3 with an IPv6 member), the kernel's
// transaction id in the reply, then the 40-byte address records.  The set's
// kind is kept but not sent: the kernel takes it from the members.
#pragma once

#include <memory>

#include "kernel/QrelFWCmdOf.h"
#include "model/QrelFWAddressList.h"

namespace QrelFirewall {

class CQrelFWCmdCreateAddrSet : public CQrelFWCmdOf<OperationCatalogue::CreateAddrSet> {
 public:
  // Takes the address list over; it must not be null.
  CQrelFWCmdCreateAddrSet(const pyx_port_t* port, FWAddrSetID_t id, FWAddrSetType_t type,
                          CQrelFWAddressList* addrs);
  // An empty set.
  CQrelFWCmdCreateAddrSet(const pyx_port_t* port, FWAddrSetID_t id, FWAddrSetType_t type);

  uint32_t getMsgSize() const override { return kBodySize + m_addrs->getMsgSize(); }
  std::string toString() const override;
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t flag) const override;
  void parseReply(void* reply, uint32_t size) override;
  bool repliesQuietly() const override { return true; }

  // Adds a member per record; a record the list refuses is left out (the
  // list logs why).  Always true.
  bool addAddresses(const FWAddress_t* records, uint32_t count);

  const uint32_t* getTransactionId() const { return m_transactionId; }
  FWAddrSetType_t getAddrSetType() const { return m_type; }

 private:
  FWAddrSetID_t m_id;
  FWAddrSetType_t m_type;
  std::unique_ptr<CQrelFWAddressList> m_addrs;
  uint32_t m_transactionId[4];
};

}  // namespace QrelFirewall
