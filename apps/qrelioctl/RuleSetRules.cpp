// getrules' listing and statistics modes.
#include <cstdio>
#include <string>

#include "EntryBuffer.h"
#include "FieldText.h"
#include "FirewallLib.h"
#include "RecordText.h"
#include "ReplyStatus.h"
#include "RuleSetPrinting.h"
#include "qrelfw/FWRuleSets.h"

namespace Qrelioctl {

namespace {

// One pass of printSection: the library's rule type and the two spellings its messages need.
struct RuleSection {
  uint32_t type;
  const char* word;   // in error lines
  const char* title;  // of the section line
};

// The order here is the printed order and so decides the numbering; the type values need not
// ascend.
constexpr RuleSection kListingOrder[] = {
    {2, "dnat", "DNAT"}, {0, "filter", "Filter"}, {1, "snat", "SNAT"}};

struct StatSection {
  uint32_t type;
  const char* word;  // "snat rule", "rule", "dnat rule"
};

// Runs opposite to the listing: SNAT first, DNAT last. The word is the whole noun of the error
// lines, so filter rules are plainly "rule".
constexpr StatSection kStatOrder[] = {{1, "snat rule"}, {0, "rule"}, {2, "dnat rule"}};

// False when the section ended the ruleset.
bool printSection(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name,
                  const std::string& shown, const RuleSection& section, uint32_t* number) {
  uint32_t count = 0;
  FWStatus_t status = FW_GetRuleCountOfRuleSet(lib, port, nullptr, name, section.type, &count);
  if (status != FW_STATUS_OK) {
    std::fprintf(stderr, "ERROR: failed to get %s rule count for ruleset %s: %s\n", section.word,
                 shown.c_str(), FW_GetErrorString(status));
    return false;
  }
  // An empty section prints no title and leaves the numbering where it was.
  if (count == 0) return true;
  std::printf("  # %s rules\n", section.title);
  for (uint32_t j = 0; j < count; ++j) {
    FWRule_t rule{};
    uint32_t got = 0;
    status =
        FW_GetRuleOfRuleSet(lib, port, nullptr, name, section.type, 1, j, nullptr, &rule, &got);
    status = ReplyStatus(status, got, 1);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get %s rule in ruleset %s: %s\n", section.word,
                   shown.c_str(), FW_GetErrorString(status));
      return false;
    }
    // The position must be set before RuleText renders the rule. It counts across sections, while
    // j restarts at 0 in each: after 2 DNAT and 3 filter rules, the first SNAT rule has j 0 and
    // position 6.
    rule.setPosition(*number);
    std::string text;
    status = RuleText(rule, &text);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR:   rule conversion failed %s\n", FW_GetErrorString(status));
      return false;
    }
    std::printf("  %s\n", text.c_str());
    ++*number;
  }
  return true;
}

}  // namespace

bool PrintRuleSetRules(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name) {
  const std::string shown = FieldText(name.id, FWRuleSetID_t::kSize);
  std::printf("ruleset %s {\n", shown.c_str());
  uint32_t number = 1;
  bool whole = true;
  for (const RuleSection& section : kListingOrder) {
    whole = printSection(lib, port, name, shown, section, &number);
    // Later sections are skipped after a failure, but the closing brace below is still printed, so
    // the block on standard output stays closed.
    if (!whole) break;
  }
  std::printf("}\n\n");
  return whole;
}

bool PrintRuleSetStats(FWLibHandle_t lib, pyx_port_t* port, const FWRuleSetID_t& name) {
  for (const StatSection& section : kStatOrder) {
    uint32_t count = 0;
    FWStatus_t status = FW_GetRuleCountOfRuleSet(lib, port, nullptr, name, section.type, &count);
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get %s count: %s\n", section.word,
                   FW_GetErrorString(status));
      return false;
    }
    // Nothing to fetch for this type; the remaining types are still asked.
    if (count == 0) continue;
    // One buffer holds the whole section, since a single call below asks for all count entries
    // from index 0. It is released at the end of each pass.
    ZeroedBuffer stats = AllocateEntries(count, FWRuleStat_t::kSize);
    if (stats == nullptr) {
      std::fprintf(stderr, "ERROR: no memory for getting %u %s stats\n", count, section.word);
      return false;
    }
    uint32_t got = 0;
    {
      // The library prints the statistics itself during this call, which is why the buffer is not
      // read afterwards. The inner block ends the printing scope before the status is checked and
      // an error line is written.
      ScopedLibPrinting printing;
      status = FW_GetStatOfRuleSet(lib, port, nullptr, name, section.type, count, 0, nullptr,
                                   reinterpret_cast<FWRuleStat_t*>(stats.get()), &got);
    }
    if (status != FW_STATUS_OK) {
      std::fprintf(stderr, "ERROR: failed to get %s stat: %s\n", section.word,
                   FW_GetErrorString(status));
      return false;
    }
  }
  return true;
}

}  // namespace Qrelioctl
