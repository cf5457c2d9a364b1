/*
 * Joins a message buffer to an IO channel so that a command can be built, sent and freed.
 * getBuffer hands out a body pointer, send finds the whole message around it and passes that to
 * the channel, and releaseBuffer frees it. Only send needs a channel attached first.
 */
#include "kernel/QrelFWLibHandle.h"

#include <new>

#include "support/QrelFWException.h"
#include "support/QrelFWLog.h"

namespace QrelFirewall {

fwlibhandle_* fwlibhandle_::newHandle() {
  fwlibhandle_* handle = new (std::nothrow) fwlibhandle_();
  if (handle == nullptr) throw COutOfMemoryException(static_cast<int>(sizeof(fwlibhandle_)));
  try {
    handle->mMsgBuf = CQrelFWMsgBuf::newMsgBuf(0);
  } catch (const std::bad_alloc&) {
    // The half-made handle is freed before the failure goes on.
    delete handle;
    // Callers see the library's own exception, carrying the size that was wanted, instead of
    // std::bad_alloc.
    throw COutOfMemoryException(static_cast<int>(sizeof(CQrelFWSimpleMsgBuf)));
  } catch (...) {
    delete handle;
    throw;
  }
  return handle;
}

fwlibhandle_::~fwlibhandle_() {
  delete mMsgBuf;
  mMsgBuf = nullptr;
  delete mIOChannel;
  mIOChannel = nullptr;
}

// The handle owns `channel` from here on; passing null detaches, after which send reports an
// uninitialized library.
FWStatus_t fwlibhandle_::setIOChannel(CQrelFWIOChannel* channel) {
  if (mIOChannel != nullptr) {
    LogInfo("[INFO] IOChannel has already been initialized\n");
    delete mIOChannel;
  }
  mIOChannel = channel;
  if (LogLevel(FW_LOG_LIBRARY) > 0)
    Log(LOG_DEBUG, "[DEBUG(%s)] Set IOChannel to lib\n", LogName(FW_LOG_LIBRARY));
  return FW_STATUS_OK;
}

FWStatus_t fwlibhandle_::getBuffer(void** body, uint32_t size) {
  if (mMsgBuf == nullptr) return FW_STATUS_LIB_NOT_INITIALIZED;
  return mMsgBuf->allocate(body, size) ? FW_STATUS_OK : FW_STATUS_OUT_OF_MEMORY;
}

FWStatus_t fwlibhandle_::send(void* body, uint32_t size, const pyx_port_t* port, uint32_t param) {
  if (mIOChannel == nullptr || mMsgBuf == nullptr) return FW_STATUS_LIB_NOT_INITIALIZED;
  void* message = nullptr;
  uint32_t length = 0;
  // A nonzero size that differs from the header's body length fails here, before the channel is
  // touched.
  if (!mMsgBuf->getMessage(body, size, &message, &length)) return FW_STATUS_OUT_OF_MEMORY;
  return mIOChannel->request(port, message, length, param != 0 ? param : mParam);
}

FWStatus_t fwlibhandle_::releaseBuffer(void* body) {
  if (mMsgBuf == nullptr) return FW_STATUS_LIB_NOT_INITIALIZED;
  return mMsgBuf->release(body) ? FW_STATUS_OK : FW_STATUS_INVALID_ARGUMENT;
}

}  // namespace QrelFirewall
