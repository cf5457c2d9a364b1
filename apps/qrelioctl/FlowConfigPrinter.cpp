/*
 * Prints the parts of a flow configuration as aligned text on standard output: the collection
 * switches, the exclusion records and the aggregation choices. The three printers share no state
 * and can be called in any order. Both flag printers test bits of the same word, but with opposite
 * sense: a set collection bit means off, a set aggregation bit means on.
 */
#include "FlowConfigPrinter.h"

#include <cstdarg>
#include <cstdio>

#include "qrelfw/FWFlowExclusionText.h"

namespace Qrelioctl {

namespace {

// Two lines, titles and rulers, whose column widths match. The last newline is absent because puts
// adds it.
const char kLongHead[] =
    "Source MAC Address                   Destination MAC Address              Ethertypes       "
    "            Source IP address                                                              "
    "Destination IP address                                                         IP Protocols "
    "                     Source Port  Dest Port    Source VNic/VM                              "
    "     Destination VNic/VM                              \n"
    "------------------------------------ ------------------------------------ -----------------"
    "----------- ------------------------------------------------------------------------------ "
    "------------------------------------------------------------------------------ ------------"
    "--------------------- ------------ ------------ ------------------------------------------"
    "------ ------------------------------------------------ ";

// The label is itself the printf format and must hold exactly one %s. The bit is a position, not a
// mask: 8 stands for 0x100.
struct AggregationLine {
  const char* label;
  unsigned bit;
};

// In the order they have always been printed.
constexpr AggregationLine kAggregationLines[] = {
    {"Aggregate source address    : %s\n", 8},  {"Aggregate dest address      : %s\n", 9},
    {"Aggregate protocol          : %s\n", 11}, {"Aggregate source port       : %s\n", 12},
    {"Aggregate dest port         : %s\n", 13}, {"Aggregate rule id           : %s\n", 15},
    {"Aggregate rule direction    : %s\n", 14}, {"Aggregate record type       : %s\n", 16},
    {"Aggregate ethertype         : %s\n", 10},
};

int PrintToStdout(void* /*context*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vprintf(format, args);
  va_end(args);
  return written;
}

// For the bits that switch something off: a flags word of 0 prints "on" throughout, and 5 (bits 0
// and 2) turns off global and L2 collection only.
const char* OffWhen(uint32_t flags, uint32_t bit) {
  return (flags & bit) != 0 ? "off" : "on";
}

}  // namespace

void PrintFlowCollection(uint32_t flags) {
  using namespace FlowFlags;
  std::printf("Global flow collection      : %s\n", OffWhen(flags, kCollectionOff));
  std::printf("non-IP L2 flow collection   : %s\n", OffWhen(flags, kNonIpL2Off));
  std::printf("L2 flow collection          : %s\n", OffWhen(flags, kL2Off));
  std::printf("Drop packet flow collection : %s\n", OffWhen(flags, kDropsOff));
}

void PrintFlowExclusions(const uint8_t* records, size_t count, bool longFormat) {
  std::printf("Flow exclusion count        : %d\n", static_cast<int>(count));
  if (longFormat) std::puts(kLongHead);
  for (size_t i = 0; i < count; ++i) {
    // The records lie back to back, so record i starts at i times the record size: with 162 bytes,
    // record 2 starts at byte 324.
    const auto* record =
        reinterpret_cast<const FWFlowExclusion_t*>(records + i * FWFlowExclusion_t::kSize);
    if (longFormat) {
      QrelFirewall::PrintFlowExclusionLong(&::fprintf, stdout, record);
    } else {
      // Only the short form numbers its records, counting from 0.
      std::printf("%3d: ", static_cast<int>(i));
      QrelFirewall::PrintFlowExclusion(PrintToStdout, nullptr, record);
    }
  }
}

void PrintFlowAggregation(uint32_t flags) {
  // Bit 31 governs the rest: while it is clear the individual choices are not shown, even if their
  // bits are set. 0x80000100 prints aggregation and source address as on and the other choices as
  // off.
  if ((flags & FlowFlags::kAggregation) == 0) {
    std::printf("Aggregate flows             : off\n");
    return;
  }
  std::printf("Aggregate flows             : on\n");
  for (const AggregationLine& line : kAggregationLines)
    std::printf(line.label, (flags & (1u << line.bit)) != 0 ? "on" : "off");
}

}  // namespace Qrelioctl
