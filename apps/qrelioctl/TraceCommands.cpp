/*
 * Turns what the user typed into a one-letter trace code, and that code into a fixed-size message
 * for the daemon. One table supplies both the names that are matched and the list that is printed,
 * so the two agree. A lookup gives the code, which the caller then passes to the message builder
 * with the option values. The builder does not check the code: one without an argument gets a
 * message whose argument bytes stay zero.
 */
#include "TraceCommands.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "byteorder/ByteOrder.h"

namespace Qrelioctl {

namespace {

// clang-format off
const TraceCommand kTraceCommands[] = {
  {'A', "status",          "tracing status"},
  {'B', "exit",            "stop tracing"},
  {'C', "log",             "set process log level"},
  {'D', "lib-log",         "set library log level"},
  {'E', "save-rule",       "save binary ruleset config"},
  {'F', "dump-rule",       "dump ruleset config"},
  {'G', "save-spoofguard", "save binary spoofguard config"},
  {'H', "dump-spoofguard", "dump spoofguard config"},
  {'I', "save-filter",     "save binary filter config"},
  {'J', "dump-filter",     "dump filter config"},
  {'K', "save-flow",       "save flow config"},
  {'L', "dump-flow",       "dump flow config"},
  {'M', "save-threshold",  "save threshold config"},
  {'N', "dump-threshold",  "dump threshold config"},
  {'O', "save-msg",        "save manager message"},
  {'P', "tune-l2rule",     "tune l2 rule optimization"},
  {'Q', "tune-l3rule",     "tune l3 rule optimization"},
  {'R', "save-gconfig",    "save global config"},
  {'S', "dump-gconfig",    "dump global config"},
  {'T', "tune-scontainer", "tune shared container"},
  {'U', "dump-cservice",   "dump container service"},
  {'V', "dump-spset",      "dump service profile set"},
  {'W', "dump-siset",      "dump service instance set"},
};
// clang-format on

constexpr size_t kCode = 2, kArgument = 4, kComponent = 5;

}  // namespace

std::optional<char> FindTraceCommand(const char* text) {
  // A single character is taken only as a capital code: "A" is found, "a" is not, though names
  // match in any case. The range must grow along with the table, or a new row's letter is refused
  // while its name works.
  if (std::strlen(text) == 1) {
    if (text[0] >= 'A' && text[0] <= 'W') return text[0];
    return std::nullopt;
  }
  for (const TraceCommand& command : kTraceCommands) {
    if (strcasecmp(text, command.name) == 0) return command.code;
  }
  return std::nullopt;
}

void PrintTraceCommands() {
  std::printf("Available trace commands are:\n");
  for (const TraceCommand& command : kTraceCommands)
    std::printf("  %15s (%c): %s\n", command.name, command.code, command.help);
  std::printf("  %15s (%c): %s\n", "help", '?', "this help message");
}

TraceMessage BuildTraceMessage(char code, int level, uint32_t component, bool feature) {
  TraceMessage message{};
  ByteOrder::LE::put8(message.data(), 0, 't');
  ByteOrder::LE::put8(message.data(), 1, 'c');
  ByteOrder::LE::put8(message.data(), kCode, static_cast<uint8_t>(code));
  ByteOrder::LE::put8(message.data(), 3, '\n');
  // D carries a component and a level, so it falls through to share C's level byte. The level
  // travels as a digit character, 3 as '3' (0x33), which holds only for 0 to 9.
  switch (code) {
    case 'D':
      ByteOrder::LE::put8(message.data(), kComponent, static_cast<uint8_t>(component));
      [[fallthrough]];
    case 'C':
      ByteOrder::LE::put8(message.data(), kArgument, static_cast<uint8_t>('0' + level));
      break;
    case 'O':
    case 'P':
    case 'Q':
    case 'T':
      // Unlike the level, the switch is a raw byte 1 or 0, not a digit character.
      ByteOrder::LE::put8(message.data(), kArgument, feature ? 1 : 0);
      break;
  }
  return message;
}

}  // namespace Qrelioctl
