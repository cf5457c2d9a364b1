// An in-process host that records what reaches it and answers by a callback.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

// Installs itself on construction and uninstalls on destruction, so its scope is the time it
// answers. The destructor clears whatever host is installed, so two should not overlap.
class RecordingHost : public Platform::Host {
 public:
  RecordingHost() { Platform::installHost(this); }
  ~RecordingHost() override { Platform::installHost(nullptr); }

  int openDevice(const std::string& path, int) override {
    ++opens;
    // A nonzero return is the errno the opener gets.
    return path == "/dev/missing" ? 2 /* ENOENT */ : 0;
  }
  void deviceRequest(const std::string& path, Platform::DeviceCall& call) override {
    lastPath = path;
    // Copied before the callback runs, so calls keeps the request as sent, not as answered.
    calls.push_back(call);
    if (answer) answer(call);
  }
  void hypervisorCall(Platform::HvCall& call) override {
    hvCalls.push_back(call);
    if (hvAnswer) hvAnswer(call);
  }

  int opens = 0;
  std::string lastPath;
  std::vector<Platform::DeviceCall> calls;
  std::vector<Platform::HvCall> hvCalls;
  std::function<void(Platform::DeviceCall&)> answer;
  std::function<void(Platform::HvCall&)> hvAnswer;
};
