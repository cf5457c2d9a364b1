// The library's one lock order, with callbacks: thread A runs a callback
// that the library runs under one of its locks and, from inside it, calls
// another interface, while thread B runs an ordinary call of that
// interface, which takes its locks in the library's order (a container set
// loaded into the store holds the store's lock and waits for the container
// service's; flows gathered for export hold the filter table's and wait for
// the IPFIX controller's).  A call from inside that would wait against the
// order is refused at once; one that only needs the printers' lock waits
// its turn.  Every pair ends: a run that hangs is a failure, not a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallbackScene.h"

namespace QrelFirewall::testing {
namespace {

constexpr uint32_t kRefused = FW_STATUS_NOT_SUPPORTED;
constexpr int kRounds = 3;
// Only turns a hang into a failure: no pair takes near this long.
constexpr auto kHang = std::chrono::seconds(120);
// Lets thread B reach the locks of its call before A calls in.
constexpr auto kHeadStart = std::chrono::milliseconds(5);

// Runs `work` on a thread of its own; one that has not ended within kHang
// holds its locks for good, so the process ends failing, naming the run.
void Bounded(const std::string& what, const std::function<void()>& work) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread runner([&] {
    work();
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ended.notify_one();
  });
  std::unique_lock<std::mutex> lock(mutex);
  if (!ended.wait_for(lock, kHang, [&] { return done; })) {
    std::fprintf(stderr, "HUNG: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  lock.unlock();
  runner.join();
}

void Quiet(const char*, va_list) {}

struct OtherInterface {
  const char* what;
  // A's call from inside the callback.
  std::function<uint32_t(CallbackScene&)> fromInside;
  // Open to callbacks (only the printers' lock): served, but from the hook.
  bool open;
  // B's call, which answers 0.
  std::function<uint32_t(CallbackScene&)> onOtherThread;
};

std::vector<OtherInterface> OtherInterfaces() {
  return {
      {"the store",
       [](CallbackScene&) {
         return QrelTarn_PrintConfig(TARN_CFG_SERVICE_PROFILE_SET, SilentPrinter, nullptr);
       },
       false, [](CallbackScene& s) { return s.loadWeb(); }},
      {"the container service",
       [](CallbackScene&) { return ContainerService_Print(SilentPrinter, nullptr); }, false,
       [](CallbackScene& s) {
         ContainerNameSet_t* changed = nullptr;
         const FWStatus_t status = ContainerService_ApplyContainerSetData(
             s.webSet.data(), static_cast<uint32_t>(s.webSet.size()), &changed);
         ContainerService_FreeNameSet(changed);
         return status;
       }},
      {"the rule service",
       [](CallbackScene& s) {
         const std::set<std::string> names{"web"};
         return RuleService_UpdateContainers(s.callPeer.lib(), &s.port, s.callService, &names);
       },
       false,
       [](CallbackScene& s) {
         const std::vector<CQrelFWRuleService*> inUse{s.otherService};
         return RuleService_CleanupUnusedContainers(&inUse);
       }},
      {"the IPFIX controller",
       [](CallbackScene&) { return IpfixController_PrintConfig(SilentPrinter, nullptr); }, false,
       [](CallbackScene&) { return IpfixController_PrintConfig(SilentPrinter, nullptr); }},
      {"the flow tables",
       [](CallbackScene&) {
         FWFlowRecordsHandle_t snapshot = nullptr;
         uint32_t total = 0;
         const FWStatus_t status = FW_CreateFlowRecords(&snapshot, &total, 0, "host", 1);
         if (snapshot) FW_ClearFlowRecords(snapshot);
         return status;
       },
       false, [](CallbackScene& s) { return s.addFlows(CallbackScene::kOtherFilter); }},
      {"a library handle",
       [](CallbackScene& s) {
         uint32_t count = 0;
         return FW_GetRuleSetCount(s.callPeer.lib(), nullptr, nullptr, &count);
       },
       true,
       [](CallbackScene& s) {
         uint32_t count = 0;
         return FW_GetRuleSetCount(s.otherPeer.lib(), nullptr, nullptr, &count);
       }},
  };
}

TEST(CallbackLockOrder, ACallFromACallbackNeverWaitsAgainstTheOrderOfAnotherThread) {
  CallbackScene s;
  QrelFirewall::SetLogHooks(Quiet, Quiet);
  for (const CallbackKind& kind : CallbackKinds()) {
    for (const OtherInterface& other : OtherInterfaces()) {
      const std::string row = std::string(kind.what) + " calling " + other.what;
      const uint32_t expected = other.open && !kind.printingHook ? 0 : kRefused;
      for (int round = 0; round < kRounds; ++round) {
        Bounded(row, [&] {
          kind.prepare(s);
          EXPECT_EQ(s.loadWeb(), 0u) << row;
          uint32_t fromInside = 99, onOtherThread = 99;
          std::atomic<bool> started{false};
          std::thread b;
          gInside().arm([&] {
            b = std::thread([&] {
              started = true;
              onOtherThread = other.onOtherThread(s);
            });
            while (!started) std::this_thread::yield();
            std::this_thread::sleep_for(kHeadStart);
            fromInside = other.fromInside(s);
          });
          EXPECT_EQ(kind.run(s), 0u) << row;
          if (b.joinable()) b.join();
          EXPECT_TRUE(gInside().ran()) << row << ": the callback never ran";
          gInside().disarm();
          EXPECT_EQ(fromInside, expected) << row;
          EXPECT_EQ(onOtherThread, 0u) << row << ", on the other thread";
        });
      }
    }
  }
  QrelFirewall::SetLogHooks(nullptr, nullptr);
}

}  // namespace
}  // namespace QrelFirewall::testing
