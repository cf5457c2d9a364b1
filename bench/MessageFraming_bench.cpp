// Message framing: one command's whole round trip through the library
// handle (buffer, headers, body, send, status, release), with a generic
// channel that answers at once and with the simulated host in-process.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "kernel/QrelFWCmd.h"
#include "kernel/QrelFWIOChannelGeneric.h"
#include "kernel/QrelFWIOChannelIOCTL.h"
#include "kernel/QrelFWLibHandle.h"
#include "model/SimHost.h"

using namespace QrelFirewall;

namespace {

// Times one command's round trip through a library handle over two channels. SizedCmd supplies a
// zeroed body of a chosen size, and roundTrips evaluates it and releases the reply in each
// iteration. The generic channel's callbacks do no work, while the other benchmark passes the same
// command to a simulated host that has to be installed first.
class SizedCmd : public CQrelFWCmd {
 public:
  explicit SizedCmd(uint32_t size) : CQrelFWCmd(nullptr), mSize(size) {}
  uint32_t getMsgSize() const override { return mSize; }
  uint32_t getOpcode() const override { return 1; }
  std::string toString() const override { return "sized"; }
  bool writeBody(void* buf, uint32_t size, uint32_t* written, uint32_t) const override {
    // Refusing a buffer smaller than the body keeps the memset below within bounds.
    if (size < mSize) return false;
    std::memset(buf, 0, mSize);
    *written = mSize;
    return true;
  }

 private:
  uint32_t mSize;
};

FWStatus_t answerInit(void*, void** channel) {
  *channel = nullptr;
  return 0;
}
FWStatus_t answerExit(void*) {
  return 0;
}
// Returns success without touching the request, so the generic run times the library's own work.
FWStatus_t answerRequest(void*, void*, uint32_t, uint32_t) {
  return 0;
}
const FWGenericIOOps_t kAnswerOps{answerInit, answerExit, answerRequest, nullptr};

void roundTrips(benchmark::State& state, fwlibhandle_* lib) {
  SizedCmd cmd(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    void* reply = nullptr;
    uint32_t size = 0;
    if (cmd.eval(lib, &reply, &size, 0) != FW_STATUS_OK) state.SkipWithError("eval failed");
    cmd.releaseReply(lib, reply);
  }
  // Each trip counts 32 bytes beyond the body: size 4 is reported as 36 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (state.range(0) + 32));
}

}  // namespace

static void BM_FramingThroughGenericChannel(benchmark::State& state) {
  std::unique_ptr<fwlibhandle_> lib(fwlibhandle_::newHandle());
  lib->setIOChannel(new CQrelFWIOChannelGeneric(&kAnswerOps, nullptr, nullptr));
  roundTrips(state, lib.get());
}
BENCHMARK(BM_FramingThroughGenericChannel)->Arg(4)->Arg(330)->Arg(64 * 1024);

static void BM_RequestFifteenThroughTheModel(benchmark::State& state) {
  Sim::SimHost host;
  // Opcode 1 must match SizedCmd::getOpcode; the empty handler adds no work of its own.
  host.libraryOpcodes().add(1, 0, [](Sim::SimHost&, Sim::LibraryCommand&) {});
  Platform::installHost(&host);
  {
    // The inner block destroys the handle while the host is still installed.
    std::unique_ptr<fwlibhandle_> lib(fwlibhandle_::newHandle());
    lib->setIOChannel(new CQrelFWIOChannelIOCTL());
    roundTrips(state, lib.get());
  }
  Platform::installHost(nullptr);
}
BENCHMARK(BM_RequestFifteenThroughTheModel)->Arg(4)->Arg(64 * 1024);
