// CQrelFWAddressList: the members of an address set, owned, in order.
//
// The member kind is fixed by the first IP (1) or MAC (2) member that `add`
// accepts; "any" is accepted without fixing it.  hasIPv6 tells the address-set
// commands that an IPv6 member (type 2, 4 or 6) is present.  The record is the
// members' 40-byte records back to back; text "{" + id + members joined by
// ", " + "}".
#pragma once

#include <memory>
#include <vector>

#include "model/QrelFWAddress.h"

namespace QrelFirewall {

class CQrelFWAddressList : public CQrelFWAddress {
 public:
  CQrelFWAddressList();
  CQrelFWAddressList(FWAddrSetID_t id, bool negate);
  ~CQrelFWAddressList() override;

  uint32_t getMsgSize() const override;
  uint32_t getType() const override;
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  // Lists sort by type id only; two lists of one type throw.
  bool compare(const CQrelFWAddress* other) const override;

  // Takes ownership when the member rules allow it; otherwise logs a warning,
  // returns false and the caller keeps `addr`.
  bool add(CQrelFWAddress* addr);
  // Its storage and every member from arenas too.  Members that all are
  // are left to their arenas when the list is deleted, as a rule list does.
  bool releasedWithArena() const override;

  // An IP list (kind 1) or MAC list (kind 2) read from `count` records.
  static CQrelFWAddressList* newAddressList(FWAddrSetType_t kind, FWAddrSetID_t id,
                                            const FWAddress_t* addrs, uint32_t count);

  uint32_t getCount() const { return static_cast<uint32_t>(m_members.size()); }
  const CQrelFWAddress* getMember(uint32_t i) const { return m_members.at(i).get(); }
  FWAddrSetType_t getKind() const { return m_kind; }
  bool hasIPv6() const { return m_hasIPv6 != 0; }
  const FWAddrSetID_t& getId() const { return m_id; }

 protected:
  // Members from records; `accepts` says which record types the list takes.
  // A member of another type throws CInvalidAddressException with its text.
  void readRecords(const FWAddress_t* addrs, uint32_t count, bool (*accepts)(uint32_t type));
  std::string listText() const;

  void writePayload(uint8_t*) const override {}
  bool comparePayload(const CQrelFWAddress* other) const override;

  std::vector<std::unique_ptr<CQrelFWAddress>, ArenaAllocator<std::unique_ptr<CQrelFWAddress>>>
      m_members;
  FWAddrSetID_t m_id;
  uint8_t m_hasIPv6;
  bool m_membersReleasedWithArena = true;
  FWAddrSetType_t m_kind;
};

}  // namespace QrelFirewall
