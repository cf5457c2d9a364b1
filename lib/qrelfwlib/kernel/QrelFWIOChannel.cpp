/*
 * Picks the channel class for an IO type and reads the two untyped arguments the way that class
 * needs them. The result is a new object that the caller must delete, and a constructor that
 * throws passes its exception straight through.
 */
#include "kernel/QrelFWIOChannel.h"

#include "kernel/QrelFWIOChannelFile.h"
#include "kernel/QrelFWIOChannelGeneric.h"
#include "kernel/QrelFWIOChannelIOCTL.h"
#include "kernel/QrelFWIOChannelMemory.h"
#include "kernel/QrelFWIOChannelSocket.h"
#include "kernel/QrelFWSocketFactory.h"
#include "support/QrelFWException.h"

namespace QrelFirewall {

CQrelFWIOChannel* CQrelFWIOChannel::newIOChannel(uint32_t type, const void* first,
                                                 const void* second, void** out) {
  const char* text1 = static_cast<const char*>(first);
  const char* text2 = static_cast<const char*>(second);
  switch (type) {
    case FW_IO_DEVICE:
      return new CQrelFWIOChannelIOCTL(text1);
    case FW_IO_TCP_SOCKET:
      return new CQrelFWIOChannelSocket(Sockets::kTcpSocket, text1, text2);
    case FW_IO_VM_SOCKET:
      return new CQrelFWIOChannelSocket(Sockets::kHokeSocket, text1, text2);
    case FW_IO_FILE:
      return new CQrelFWIOChannelFile(text1);
    case FW_IO_MEMORY: {
      // The capacity is read once, here. A null pointer counts as 0, and the channel then refuses
      // every message that has at least one byte.
      const uint32_t* capacity = static_cast<const uint32_t*>(second);
      return new CQrelFWIOChannelMemory(const_cast<void*>(first), capacity ? *capacity : 0);
    }
    // Only this type uses out; for the others the caller's variable is left untouched.
    case FW_IO_GENERIC:
      return new CQrelFWIOChannelGeneric(static_cast<const FWGenericIOOps_t*>(first),
                                         const_cast<void*>(second), out);
    default:
      throw CUnknownIOTypeException(static_cast<int>(type));
  }
}

}  // namespace QrelFirewall
