// The generic channel: the caller's own operations carry the messages.  The
// table is checked when the channel is made; init runs then, exit when the
// channel is destroyed.
#pragma once

#include "kernel/QrelFWIOChannel.h"
#include "qrelfw/FWLib.h"

namespace QrelFirewall {

class CQrelFWIOChannelGeneric : public CQrelFWIOChannel {
 public:
  // `out` receives the channel handle that init returned, when not null.
  CQrelFWIOChannelGeneric(const FWGenericIOOps_t* ops, void* initArg, void** out);
  ~CQrelFWIOChannelGeneric() override;
  CQrelFWIOChannelGeneric(const CQrelFWIOChannelGeneric&) = delete;
  CQrelFWIOChannelGeneric& operator=(const CQrelFWIOChannelGeneric&) = delete;

  FWStatus_t request(const pyx_port_t* port, void* message, uint32_t length,
                     uint32_t param) override;

 private:
  FWGenericIOOps_t mOps;
  void* mChannel;
};

}  // namespace QrelFirewall
