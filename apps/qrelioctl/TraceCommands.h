// The daemon's trace commands and the 260-byte control message that carries
// one of them over its trace socket.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Qrelioctl {

struct TraceCommand {
  char code;
  const char* name;
  const char* help;
};

inline constexpr size_t kTraceMessageSize = 260;
using TraceMessage = std::array<uint8_t, kTraceMessageSize>;

// A code 'A' to 'W', or a name in any case; nothing for anything else.
std::optional<char> FindTraceCommand(const char* text);
// The table, then the help row, on standard output.
void PrintTraceCommands();

// level: the verbose level (0 to 9); feature: -o was given.
TraceMessage BuildTraceMessage(char code, int level, uint32_t component, bool feature);

// Sends the message on a connected socket and copies the answer to standard
// output until the peer closes: 1 when the send, a receive or a write
// fails (what came before stays printed), else 0.
int ExchangeTrace(int fd, const TraceMessage& message);

}  // namespace Qrelioctl
