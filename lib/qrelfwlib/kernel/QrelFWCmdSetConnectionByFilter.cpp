/*
 * Sends a filter record inside a body of fixed size. The constructor copies the record, so the
 * caller's one is not needed afterwards, and writeBody places that copy at the filter's offset.
 */
#include "kernel/QrelFWCmdSetConnectionByFilter.h"

#include <cstring>

#include "kernel/QrelFWCmdBody.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

namespace {

// Called while m_filter is being initialised, so a null pointer throws with
// FW_STATUS_INVALID_ARGUMENT before anything is copied from it.
const FWConnectionFilter_t& checked(const FWConnectionFilter_t* filter) {
  if (filter == nullptr)
    throw CUnsupportedException(FW_STATUS_INVALID_ARGUMENT, "connection filter not specified");
  return *filter;
}

}  // namespace

CQrelFWCmdSetConnectionByFilter::CQrelFWCmdSetConnectionByFilter(const pyx_port_t* port,
                                                                 const FWConnectionFilter_t* filter)
    : CQrelFWCmdOf(port), m_filter(checked(filter)) {}

bool CQrelFWCmdSetConnectionByFilter::writeBody(void* buf, uint32_t size, uint32_t* written,
                                                uint32_t) const {
  if (!CmdBody::begin(buf, size, getMsgSize(), getMsgSize(), written)) return false;
  std::memcpy(static_cast<uint8_t*>(buf) + Body::kFilter, m_filter.raw,
              FWConnectionFilter_t::kSize);
  return true;
}

}  // namespace QrelFirewall
