/*
 * Passes messages to functions supplied by the caller. Construction checks the table, copies it
 * and runs init; request and the destructor then work through the copy and the handle that init
 * gave.
 */
#include "kernel/QrelFWIOChannelGeneric.h"

#include <string>

#include "support/QrelFWException.h"
#include "support/QrelFWStatusText.h"

namespace QrelFirewall {

CQrelFWIOChannelGeneric::CQrelFWIOChannelGeneric(const FWGenericIOOps_t* ops, void* initArg,
                                                 void** out)
    : mOps(), mChannel(nullptr) {
  // All three functions are checked before init runs, because request and the destructor call
  // theirs without looking again.
  if (ops == nullptr) throw CUnsupportedException("invalid generic io ops");
  if (ops->request == nullptr) throw CUnsupportedException("invalid generic io request function");
  if (ops->init == nullptr) throw CUnsupportedException("invalid generic io init function");
  if (ops->exit == nullptr) throw CUnsupportedException("invalid generic io exit function");
  // The copy lets the caller's table go away once the channel is made.
  mOps = *ops;
  // A throw from here means the destructor does not run, so exit is not called after a failed
  // init.
  if (mOps.init(initArg, &mChannel) != FW_STATUS_OK)
    throw CUnsupportedException("failed to initialize generic io channel");
  if (out) *out = mChannel;
}

CQrelFWIOChannelGeneric::~CQrelFWIOChannelGeneric() {
  mOps.exit(mChannel);
}

FWStatus_t CQrelFWIOChannelGeneric::request(const pyx_port_t* /*port*/, void* message,
                                            uint32_t length, uint32_t param) {
  // The port is not handed on: the caller's function sees just the message, its length and param.
  FWStatus_t status = mOps.request(mChannel, message, length, param);
  if (status != FW_STATUS_OK) {
    std::string text = "failed to write message to generic io: ";
    text += StatusText(status);
    throw CIoctlException(text.c_str());
  }
  return FW_STATUS_OK;
}

}  // namespace QrelFirewall
