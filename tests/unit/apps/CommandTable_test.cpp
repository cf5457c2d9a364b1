// What every command row must hold for the shared option loop and the
// dispatch to work: its word reaches it, its usage is a format with the
// program and the command word only, and its long options and -h are options
// its option string has.
#include "CommandTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Qrelioctl;

namespace {

// The printf conversions of `format`, as "ss" for two %s; "%%" is none.
std::string conversions(const char* format) {
  std::string found;
  for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p + 2, '%')) {
    if (p[1] != '%') found += p[1];
  }
  return found;
}

bool takesOption(const char* optstring, int option) {
  return option != ':' && std::strchr(optstring, option) != nullptr;
}

TEST(CommandTable, EveryRowIsReachableAndAgreesWithItsOptions) {
  for (auto row = commandsBegin(); row != commandsEnd(); ++row) {
    const Command& c = **row;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findCommand(c.name), &c);
    EXPECT_EQ(conversions(c.usage), "ss");
    // help reads no options.
    if (c.optstring[0] == '\0') continue;
    EXPECT_TRUE(takesOption(c.optstring, 'h'));
    for (const option* o = c.longOptions; o != nullptr && o->name != nullptr; ++o) {
      EXPECT_TRUE(takesOption(c.optstring, o->val)) << "--" << o->name;
      EXPECT_EQ(std::strchr(c.optstring, o->val)[1] == ':', o->has_arg != no_argument)
          << "--" << o->name;
    }
  }
}

}  // namespace
