/*
 * Forwards opens, requests, hypervisor calls and VM-socket connections to the simulated host as
 * frames. An open sends its path on a new connection and hands that same descriptor to the caller,
 * so later requests on it reach the host over the connection that opened the device. Answers are
 * parsed into a separate object first, so a failed exchange leaves the caller's call as it was.
 */
#include "SimSocketBackend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "platform/Wire.h"

namespace Platform {

namespace {

// Sends one frame to the simulated host over `fd` and reads the answer.
bool roundTrip(int fd, const Wire::Writer& request, std::vector<uint8_t>& reply) {
  return Wire::writeFrame(fd, request.data()) && Wire::readFrame(fd, reply);
}

// The errno the host answers a request that opens something with (0: done);
// EIO when the exchange fails or the answer is malformed.
int errnoAnswer(int fd, const Wire::Writer& request) {
  std::vector<uint8_t> reply;
  // Only a reply of exactly four bytes counts: 02 00 00 00 gives 2, which is ENOENT.
  if (roundTrip(fd, request, reply) && reply.size() == 4)
    return static_cast<int>(ByteOrder::LE::get32(reply.data(), 0));
  return EIO;
}

// False when the reply is not a well-formed answer.
template <typename Call>
bool parseAnswer(const std::vector<uint8_t>& reply, Call (*parse)(Wire::Reader&), Call& answer) {
  try {
    Wire::Reader r(reply);
    answer = parse(r);
  } catch (const Wire::WireError&) {
    // Turns a malformed reply into a failed exchange, so no WireError leaves the backend.
    return false;
  }
  return true;
}

}  // namespace

SimSocketBackend& SimSocketBackend::instance() {
  static SimSocketBackend backend;
  return backend;
}

bool SimSocketBackend::present() {
  struct stat st;
  return ::stat(kSimSocketPath, &st) == 0 && S_ISSOCK(st.st_mode);
}

int SimSocketBackend::open(const char* path, int flags) {
  int fd = Wire::connectSim();
  if (fd < 0) return -1;
  Wire::Writer w;
  w.u8(Wire::kOpen);
  w.str(path);
  w.u32(static_cast<uint32_t>(flags));
  const int err = errnoAnswer(fd, w);
  if (err != 0) {
    ::close(fd);
    // Set after close, which may itself change errno.
    errno = err;
    return -1;
  }
  return fd;
}

int SimSocketBackend::vmSocketConnect(int, uint32_t contextId, uint32_t port, uint64_t,
                                      VmSocketFailure* failure) {
  const int fd = Wire::connectSim();
  // No descriptor is left when connectSim fails, even if its connect was refused, so the failure
  // is reported as "socket" with -1.
  if (fd < 0) return vmSocketFailed(failure, "socket", errno, -1);
  Wire::Writer w;
  w.u8(Wire::kVmSocket);
  w.u32(contextId);
  w.u32(port);
  const int err = errnoAnswer(fd, w);
  if (err != 0) {
    ::close(fd);
    return vmSocketFailed(failure, "connect", err, fd);
  }
  // From here on the connection carries the stream itself.
  return fd;
}

bool SimSocketBackend::exchange(int fd, const OpenDevice&, DeviceCall& call) {
  Wire::Writer w;
  w.u8(Wire::kRequest);
  Wire::putDeviceCall(w, call);
  std::vector<uint8_t> reply;
  {
    // Held from the send to the end of the reply, so each answer is read by the request that
    // caused it. The lock covers all descriptors, so a slow answer on one device holds up the
    // others.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!roundTrip(fd, w, reply)) return false;
  }
  DeviceCall answer;
  if (!parseAnswer(reply, Wire::getDeviceCall, answer)) return false;
  // The request number and hasBlock keep the values that were sent, whatever the answer carries.
  call.result = answer.result;
  call.error = answer.error;
  call.header = std::move(answer.header);
  call.block = std::move(answer.block);
  call.buffers = std::move(answer.buffers);
  return true;
}

bool SimSocketBackend::exchange(HvCall& call) {
  // The connection is private to this call, so no lock is needed.
  int fd = Wire::connectSim();
  if (fd < 0) return false;
  Wire::Writer w;
  w.u8(Wire::kHypervisor);
  Wire::putHvCall(w, call);
  std::vector<uint8_t> reply;
  const bool answered = roundTrip(fd, w, reply);
  ::close(fd);
  if (!answered) return false;
  HvCall answer;
  if (!parseAnswer(reply, Wire::getHvCall, answer)) return false;
  call.status = answer.status;
  call.error = answer.error;
  call.args = std::move(answer.args);
  return true;
}

}  // namespace Platform
