// CQrelFWProtocolSpecList: the specs of one direction of a rule or of its
// connection, owned, in order, at most one of each spec type.
//
// A rule writes its two port lists as 38-byte port areas (`setPortSpec`):
// the header and payload of the one port, port range or port set.  The
// connection list is written as the 56-byte connection area:
//    0 u16  bit 0 stateless, bits 5-10 DSCP
//    2 u16  0
//    4 u16  header of the TCP-flags or ICMP-type spec, payload at 6 (6 bytes)
//   12 u16  header of the TCP-options spec, payload at 14 (42 bytes)
// Two specs for one area slot throw CDuplicateProtocolSpecException.
#pragma once

#include <memory>
#include <vector>

#include "model/QrelFWProtocolSpec.h"
#include "qrelfw/FWRecords.h"

namespace QrelFirewall {

class CQrelFWProtocolSpecList : public CQrelFWProtocolSpec {
 public:
  static constexpr uint32_t kPortAreaSize =
      FWRule_t::kDestinationPortsOffset - FWRule_t::kSourcePortsOffset;
  static constexpr uint32_t kConnectionAreaSize =
      FWRule_t::kTagOffset - FWRule_t::kConnectionOffset;

  explicit CQrelFWProtocolSpecList(uint8_t direction);
  ~CQrelFWProtocolSpecList() override;

  uint32_t getMsgSize() const override;
  uint32_t getType() const override;
  // Empty: ""; one member: its text; more: "with {" + texts joined by ", " + "}".
  std::string toString() const override;
  bool toMessage(void* buf, uint32_t size, uint32_t* written) const override;
  // Sets the list's direction and that of every member.
  void setDirection(uint8_t direction) override;

  // Takes ownership; a second spec of one type throws
  // CDuplicateProtocolSpecException and the caller keeps `spec`.
  void add(CQrelFWProtocolSpec* spec);
  // Takes over every spec of `other`, leaving it empty.
  void addAll(CQrelFWProtocolSpecList* other);
  // Kind 0 counts every member, else the members of that spec kind.
  uint32_t countSpecs(uint32_t kind) const;
  // Not supported: throws CUnsupportedException.
  void remove(CQrelFWProtocolSpec* spec);
  // Its storage and every member from arenas too.
  bool releasedWithArena() const override;

  void setPortSpec(bool isPortSpec) { m_is_port_spec = isPortSpec ? 1 : 0; }
  bool isPortSpec() const { return m_is_port_spec != 0; }
  uint32_t getCount() const { return static_cast<uint32_t>(m_specs.size()); }
  const CQrelFWProtocolSpec* getSpec(uint32_t i) const { return m_specs.at(i).get(); }

 private:
  bool writePortArea(uint8_t* area) const;
  bool writeConnectionArea(uint8_t* area) const;

  std::vector<std::unique_ptr<CQrelFWProtocolSpec>,
              ArenaAllocator<std::unique_ptr<CQrelFWProtocolSpec>>>
      m_specs;
  uint64_t m_mask;
  uint8_t m_is_port_spec;
};

}  // namespace QrelFirewall
