/*
 * Checks a component and level at construction, then packs both into one little-endian word. Bad
 * values throw there, so writeBody() has no range error to report.
 */
#include "kernel/QrelFWCmdEnableVerbose.h"

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

constexpr uint32_t kComponentMask = 0xFFFFFF;
constexpr uint32_t kLevelShift = 24;
constexpr uint32_t kLevels = 16;

}  // namespace

CQrelFWCmdEnableVerbose::CQrelFWCmdEnableVerbose(const pyx_port_t* port, uint32_t component,
                                                 uint32_t level)
    : CQrelFWCmdOf(port), m_component(component), m_level(level) {
  if (component != 1 && component != 2) throw CUnsupportedException("unsupported debug component");
  if (level >= kLevels) throw CUnsupportedException("unsupported debug level");
}

std::string CQrelFWCmdEnableVerbose::toString() const {
  static const char* const kNames[] = {"unknown", "dp", "cp"};
  // The constructor admits only 1 and 2, so "unknown" is a fallback that keeps the index inside
  // the table.
  return std::string("debug ") + kNames[m_component < 3 ? m_component : 0] + " " +
         std::to_string(static_cast<int>(m_level));
}

bool CQrelFWCmdEnableVerbose::writeBody(void* buf, uint32_t size, uint32_t* written,
                                        uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  // Component 2 at level 5 gives 0x05000002; the masks keep either field from spilling into the
  // other.
  ByteOrder::LE::put32(buf, Body::kWord,
                       (m_component & kComponentMask) | ((m_level & 0xF) << kLevelShift));
  return true;
}

}  // namespace QrelFirewall
