/*
 * Builds the request that creates an address set and keeps the transaction id from its reply. The
 * owned address list supplies the message size, the text and the records, so members must be added
 * before the body is sized and written. After parseReply(), getTransactionId() gives the kernel's
 * id; until then it is zero.
 */
#include "kernel/QrelFWCmdCreateAddrSet.h"

#include "kernel/QrelFWCmdBody.h"
#include "kernel/QrelFWCmdTransaction.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {
constexpr uint8_t kHasIPv6 = 0x08;
}  // namespace

CQrelFWCmdCreateAddrSet::CQrelFWCmdCreateAddrSet(const pyx_port_t* port, FWAddrSetID_t id,
                                                 FWAddrSetType_t type, CQrelFWAddressList* addrs)
    : CQrelFWCmdOf(port), m_id(id), m_type(type), m_addrs(addrs), m_transactionId() {
  if (!m_addrs) throw CUnsupportedException(FW_STATUS_INTERNAL_ERROR, "m_addrs");
}

CQrelFWCmdCreateAddrSet::CQrelFWCmdCreateAddrSet(const pyx_port_t* port, FWAddrSetID_t id,
                                                 FWAddrSetType_t type)
    : CQrelFWCmdCreateAddrSet(port, id, type, new CQrelFWAddressList(id, false)) {}

std::string CQrelFWCmdCreateAddrSet::toString() const {
  return "create addrset " + CmdBody::name(m_id.id, 0, FWAddrSetID_t::kSize) + portToString("for") +
         " with " + m_addrs->toString();
}

bool CQrelFWCmdCreateAddrSet::writeBody(void* buf, uint32_t size, uint32_t* written,
                                        uint32_t) const {
  // The size from begin() stays local, so the caller's written is set only after the records have
  // been written, and then to the bytes they really took.
  uint32_t total = 0;
  // The address writers leave bytes they do not own as they find them.
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), &total)) return false;
  uint8_t* body = static_cast<uint8_t*>(buf);
  uint32_t recordBytes = 0;
  if (!m_addrs->toMessage(body + Body::kAddresses, size - Body::kAddresses, &recordBytes))
    return false;
  std::memcpy(body + Body::kName, m_id.id, FWAddrSetID_t::kSize);
  // The count comes from the bytes produced: 80 bytes of 40-byte records give 2.
  ByteOrder::LE::put32(body, Body::kCount, recordBytes / Body::kEntrySize);
  // State 3 becomes 0x0B when the list has an IPv6 member.
  ByteOrder::LE::put8(body, Body::kState,
                      OperationCatalogue::kNoTransaction | (m_addrs->hasIPv6() ? kHasIPv6 : 0));
  if (written) *written = Body::kAddresses + recordBytes;
  return true;
}

void CQrelFWCmdCreateAddrSet::parseReply(void* reply, uint32_t) {
  ReadTransactionId(reply, Body::kState, Body::kTransactionId, m_transactionId);
}

bool CQrelFWCmdCreateAddrSet::addAddresses(const FWAddress_t* records, uint32_t count) {
  for (uint32_t i = 0; records && i < count; ++i) {
    // The list owns a member only once add() accepts it; until release() this pointer frees a
    // refused one.
    std::unique_ptr<CQrelFWAddress> member(CQrelFWAddress::newFromMsgBuf(&records[i]));
    if (m_addrs->add(member.get())) member.release();
  }
  return true;
}

}  // namespace QrelFirewall
