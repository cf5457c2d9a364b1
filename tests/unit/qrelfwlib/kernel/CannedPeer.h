// A library handle whose kernel is a test function: each command's opcode
// and body (of the request's size) go to `answer`, which may rewrite the
// body in place as the kernel would and returns the kernel's status.  The
// request bodies are kept as sent.  Also a capture of the library's result
// printing for one scope.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byteorder/ByteOrder.h"
#include "kernel/QrelFWIOChannelGeneric.h"
#include "kernel/QrelFWLibHandle.h"
#include "qrelfw/FWLib.h"

namespace QrelFirewall::testing {

class CannedPeer {
 public:
  using Answer = std::function<uint32_t(uint16_t opcode, uint8_t* body, uint32_t size)>;

  explicit CannedPeer(Answer answer = nullptr) : mAnswer(std::move(answer)) {
    mLib->setIOChannel(new CQrelFWIOChannelGeneric(&kOps, this, nullptr));
  }

  FWLibHandle_t lib() { return mLib.get(); }
  void answer(Answer a) { mAnswer = std::move(a); }

  std::vector<uint16_t> opcodes;
  std::vector<std::vector<uint8_t>> bodies;

 private:
  static constexpr uint32_t kMsgHeader = 20;
  static constexpr uint32_t kCmdHeader = 12;

  static FWStatus_t init(void* arg, void** channel) {
    *channel = arg;
    return 0;
  }
  static FWStatus_t exit(void*) { return 0; }
  static FWStatus_t request(void* channel, void* message, uint32_t length, uint32_t) {
    auto* peer = static_cast<CannedPeer*>(channel);
    uint8_t* cmd = static_cast<uint8_t*>(message) + kMsgHeader;
    if (length < kMsgHeader + kCmdHeader) return FW_STATUS_BAD_MESSAGE;
    const uint32_t size = ByteOrder::LE::get32(cmd, 0);
    if (size > length - kMsgHeader - kCmdHeader) return FW_STATUS_BAD_MESSAGE;
    const uint16_t opcode = ByteOrder::LE::get16(cmd, 4);
    uint8_t* body = cmd + kCmdHeader;
    peer->opcodes.push_back(opcode);
    peer->bodies.emplace_back(body, body + size);
    const uint32_t status = peer->mAnswer ? peer->mAnswer(opcode, body, size) : 0;
    ByteOrder::LE::put32(cmd, 8, status);
    return 0;
  }
  static constexpr FWGenericIOOps_t kOps{init, exit, request, nullptr};

  Answer mAnswer;
  std::unique_ptr<fwlibhandle_> mLib{fwlibhandle_::newHandle()};
};

inline std::string& printedText() {
  static std::string text;
  return text;
}

inline int capturePrinting(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::vector<char> buffer(static_cast<size_t>(n > 0 ? n : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  va_end(args);
  printedText() += buffer.data();
  return n;
}

// Installs the capture (or, with `install` false, no printing function at
// all) for one scope.
class ScopedPrinting {
 public:
  explicit ScopedPrinting(bool install = true) {
    printedText().clear();
    FW_SetLibPrettyPrinting(install ? capturePrinting : nullptr, nullptr);
  }
  ~ScopedPrinting() { FW_SetLibPrettyPrinting(nullptr, nullptr); }
  const std::string& text() const { return printedText(); }
};

// A 64- or 36-byte name record from text (NUL-padded, cut to the field).
template <typename Id>
Id idOf(const std::string& text) {
  Id id{};
  for (size_t i = 0; i < text.size() && i < sizeof id.id; ++i) id.id[i] = text[i];
  return id;
}

}  // namespace QrelFirewall::testing
