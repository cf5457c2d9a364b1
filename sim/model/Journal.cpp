/*
 * Turns device requests, hypervisor calls and VM-socket connects into text lines. An arrival
 * builds its line, appends it through add() and hands back a running number; the matching
 * answered() finds the line by that number and appends the outcome, so the caller must hold on to
 * the number in between. Numbers go on rising when old lines are dropped, so an answer that comes
 * after its line has gone is ignored instead of landing on another line. Copies of known requests
 * and calls are taken on arrival, apart from the text, and library commands go to a queue of their
 * own.
 */
#include "Journal.h"

#include <cstdio>
#include <sstream>

#include "DeviceNames.h"
#include "byteorder/ByteOrder.h"

// GCC 12 at -O3 reports an overlap that cannot happen inside std::string's
// operator+ with a literal on the left (-Wrestrict, GCC bug 105651).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace Sim {

namespace {

// The filter calls name their world first.
bool namesWorld(uint32_t call) {
  return call == 0x43e || call == 0x43d;
}

// Port ids come from the client: anything but printable ASCII is escaped.
std::string printable(const uint8_t* text, size_t width) {
  // Stops at the first NUL or at the width, so a field without a terminator is fine. Quotes and
  // backslashes are escaped too, since the callers put the text between quotes; a newline byte
  // comes out as \x0a.
  std::string out;
  char escaped[8];
  for (size_t i = 0; i < width && text[i] != 0; ++i) {
    if (text[i] >= 0x20 && text[i] < 0x7f && text[i] != '"' && text[i] != '\\') {
      out.push_back(static_cast<char>(text[i]));
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", text[i]);
      out += escaped;
    }
  }
  return out;
}

std::string hex(uint32_t value) {
  char text[16];
  // The # flag adds the 0x prefix except for zero: 22 gives 0x16, but 0 gives plain 0.
  std::snprintf(text, sizeof text, "%#x", value);
  return text;
}

}  // namespace

void Journal::clear() {
  lines_.clear();
  firstNumber_ = 0;
  requests_.clear();
  calls_.clear();
  portLines_.clear();
}

void Journal::libraryCommand(const std::string& port, uint32_t opcode, const std::string& name,
                             uint32_t status) {
  std::string line = "opcode " + std::to_string(opcode);
  if (!name.empty())
    line += " \"" + printable(reinterpret_cast<const uint8_t*>(name.data()), name.size()) + "\"";
  line += " -> status " + std::to_string(status);
  portLines_.emplace_back(port, std::move(line));
  if (portLines_.size() > kMaxLines) portLines_.pop_front();
}

void Journal::vmSocketConnect(uint32_t contextId, uint32_t port, int error) {
  add("vsock connect context " + std::to_string(contextId) + " port " + std::to_string(port) +
      " -> " + (error == 0 ? std::string("connected") : "error " + std::to_string(error)));
}

std::string Journal::portText(const std::string& port) const {
  std::ostringstream text;
  for (const auto& [linePort, line] : portLines_) {
    if (!port.empty() && port != linePort) continue;
    text << linePort << " " << line << "\n";
  }
  return text.str();
}

size_t Journal::add(std::string line) {
  lines_.push_back(std::move(line));
  if (lines_.size() > kMaxLines) {
    lines_.pop_front();
    // Moves together with pop_front(), which keeps firstNumber_ the number of the front line;
    // lineOf() depends on that.
    ++firstNumber_;
  }
  return firstNumber_ + lines_.size() - 1;
}

std::string* Journal::lineOf(size_t number) {
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // dropped line. The pointer returned stays good until its line is dropped or the journal
  // cleared.
  if (number < firstNumber_ || number - firstNumber_ >= lines_.size()) return nullptr;
  return &lines_[number - firstNumber_];
}

size_t Journal::arrived(Platform::DeviceKind device, const Platform::DeviceCall& call,
                        const RequestLayout* layout) {
  std::ostringstream line;
  line << deviceName(device) << " " << call.request;
  const std::vector<uint8_t>& block = call.block;
  if (layout != nullptr && layout->portOffset != kNoPort && call.hasBlock &&
      block.size() == layout->blockSize) {
    // The block size was matched against the layout first, so the port is read only from a block
    // of the expected shape. A zero top byte means no port was named. A word of 0x01000002 prints
    // index 2 type 1.
    const uint32_t word = ByteOrder::LE::get32(block.data(), layout->portOffset + kPortWord);
    if ((word >> 24) != 0) {
      line << " port \"" << printable(block.data() + layout->portOffset, kPortIdWidth)
           << "\" index " << (word & 0xFFFFFFu) << " type " << ((word >> 24) & 0xFu);
    }
  }
  if (call.header.size() == kHeaderSize)
    line << " length " << ByteOrder::LE::get32(call.header.data(), kHeaderLength);
  if (call.hasBlock) line << " block " << block.size();
  for (size_t i = 0; i < call.buffers.size(); ++i)
    line << (i == 0 ? " buffers " : ",") << call.buffers[i].size();
  // Stored before the request is answered, so lastRequest() shows it as received; a later request
  // of the same device and number replaces it.
  if (layout != nullptr) requests_[{device, call.request}] = call;
  return add(line.str());
}

void Journal::answered(size_t number, const Platform::DeviceCall& call) {
  std::string* line = lineOf(number);
  if (line == nullptr) return;
  // A failed call shows its errno, whatever its header holds. Otherwise a call with a full header
  // shows the status word, read as signed so that 0xFFFFFFFF prints as -1, and one without shows
  // the bare result.
  if (call.result < 0) {
    *line += " -> error " + std::to_string(call.error);
  } else if (call.header.size() == kHeaderSize) {
    const auto status =
        static_cast<int32_t>(ByteOrder::LE::get32(call.header.data(), kHeaderStatus));
    *line += " -> status " + std::to_string(status);
  } else {
    *line += " -> result " + std::to_string(call.result);
  }
}

size_t Journal::arrived(const Platform::HvCall& call, bool known) {
  std::ostringstream line;
  line << "hv " << hex(call.call);
  if (namesWorld(call.call) && !call.args.empty() && call.args[0].kind == Platform::HvArg::Value)
    line << " world " << call.args[0].value;
  // Value arguments are skipped, so the loop position cannot tell which buffer comes first; this
  // flag picks the separator.
  bool first = true;
  for (const Platform::HvWireArg& arg : call.args) {
    if (arg.kind == Platform::HvArg::Value) continue;
    line << (first ? " buffers " : ",") << arg.data.size();
    first = false;
  }
  if (known) calls_[call.call] = call;
  return add(line.str());
}

void Journal::answered(size_t number, const Platform::HvCall& call) {
  std::string* line = lineOf(number);
  if (line == nullptr) return;
  *line += " -> status " + hex(call.status);
  if (call.error != 0) *line += " error " + std::to_string(call.error);
}

std::string Journal::text() const {
  std::string out;
  if (firstNumber_ > 0) out += "(" + std::to_string(firstNumber_) + " earlier lines dropped)\n";
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

// The pointer leads into the map: the next request of the same number overwrites what it shows,
// and clear() ends its life.
const Platform::DeviceCall* Journal::lastRequest(Platform::DeviceKind device,
                                                 uint32_t number) const {
  auto it = requests_.find({device, number});
  return it == requests_.end() ? nullptr : &it->second;
}

const Platform::HvCall* Journal::lastCall(uint32_t number) const {
  auto it = calls_.find(number);
  return it == calls_.end() ? nullptr : &it->second;
}

}  // namespace Sim
