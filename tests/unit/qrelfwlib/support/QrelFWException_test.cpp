/*
 * Pins the status code and the exact text of the library's exceptions. A table raises them one by
 * one and catches them through their common base, CQrelFWException, which is how a caller turns a
 * failure into a status. Further tests cover the base's defaults, copying, the length limit on
 * formatted text, null text, and which handlers catch the family. A changed code or wording fails
 * here even where the code still compiles.
 */
#include "support/QrelFWException.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "locks/LockException.h"

namespace QrelFirewall {
namespace {

// The exception is raised by a function instead of being stored, because keeping it as a
// CQrelFWException would slice off its own type.
struct Case {
  const char* name;
  std::function<void()> raise;
  FWStatus_t code;
  std::string message;
};

// The result of inet_pton is not checked, here or in v6, so pass valid literals only.
in_addr v4(const char* s) {
  in_addr a{};
  inet_pton(AF_INET, s, &a);
  return a;
}
in6_addr v6(const char* s) {
  in6_addr a{};
  inet_pton(AF_INET6, s, &a);
  return a;
}

TEST(QrelFWException, FamilyCarriesStatusAndExactMessage) {
  const in_addr a4 = v4("10.0.0.9"), b4 = v4("10.0.0.1");
  const in6_addr a6 = v6("fe80::2"), b6 = v6("fe80::1");
  // Some rows fix details that are easy to lose. The unsupported type with a number gets no
  // separator, giving "type5", while the address one gets a colon and a space. 4000000000 is above
  // the largest 32-bit signed value, so it would print as negative if taken as an int. The TCP
  // flags 0x1ff are padded to four hex digits, 0x01ff. The range rows capture the addresses by
  // reference, which holds because the table is used within this function.
  const Case cases[] = {
      {"unsupported status",
       [] { throw CUnsupportedException(16, "failed to parse global config file"); }, 16,
       "failed to parse global config file"},
      {"unsupported text", [] { throw CUnsupportedException("no"); }, 7, "no"},
      {"unsupported int", [] { throw CUnsupportedException("unsupported address type", 5); }, 7,
       "unsupported address type5"},
      {"unsupported unsigned", [] { throw CUnsupportedException("type ", 4000000000u); }, 7,
       "type 4000000000"},
      {"unsupported two", [] { throw CUnsupportedException("a ", "b"); }, 7, "a b"},
      {"timeout name", [] { throw CInvalidTimeoutException("dfw.x"); }, 56,
       "unrecognized timeout dfw.x"},
      {"timeout id", [] { throw CInvalidTimeoutException(21u); }, 56, "unrecognized timeout id 21"},
      {"address", [] { throw CInvalidAddressException("1.2.3"); }, 33, "1.2.3"},
      {"address value", [] { throw CInvalidAddressException("unknown address type", 12); }, 33,
       "unknown address type: 12"},
      {"addrset type", [] { throw CInvalidAddrSetTypeException(-1); }, 34,
       "invalid addrset type: -1"},
      {"rule action", [] { throw CInvalidRuleActionException(9u); }, 35, "invalid rule action: 9"},
      {"msgbuf", [] { throw CInsufficientMsgBufException(40u, 12u); }, 9,
       "expect 40 byte in message buffer, but only get 12 bytes"},
      {"ether range", [] { throw CInvalidEtherRangeException("bad"); }, 33, "bad"},
      {"ipv4 range", [&] { throw CInvalidIPv4RangeException(&a4, &b4); }, 33,
       "invalid IPv4 range: 10.0.0.9 - 10.0.0.1"},
      {"ipv6 range", [&] { throw CInvalidIPv6RangeException(&a6, &b6); }, 33,
       "invalid IPv6 range: fe80::2 - fe80::1"},
      {"open dev", [] { throw CCannotOpenDevException("/dev/qrel", 2); }, 12,
       "cannot open device /dev/qrel: 2"},
      {"ioctl", [] { throw CIoctlException("ioctl"); }, 19, "ioctl"},
      {"port not found", [] { throw CPortNotFoundException("p"); }, 21, "p"},
      {"l4 port", [] { throw CInvalidL4PortException(70000u); }, 36, "invalid TCP/UDP port: 70000"},
      {"l4 port text", [] { throw CInvalidL4PortException("x"); }, 36, "invalid TCP/UDP port: x"},
      {"l4 port string", [] { throw CInvalidL4PortException(std::string("y")); }, 36,
       "invalid TCP/UDP port: y"},
      {"l4 range", [] { throw CInvalidL4PortRangeException(9u, 8u); }, 36,
       "invalid TCP/UDP port range: 9 - 8"},
      {"l4 range text", [] { throw CInvalidL4PortRangeException("9-8"); }, 36,
       "invalid TCP/UDP port range: 9-8"},
      {"overflow", [] { throw CIntegerOverflowException("count", 7); }, 17, "count: 7"},
      {"oom", [] { throw COutOfMemoryException(64); }, 8,
       "out of memory while trying to alloc 64 bytes memory"},
      {"too small", [] { throw CBufferTooSmallException(3); }, 9,
       "input buffer of 3 bytes is too small"},
      {"open file",
       [] { throw CCannotOpenFileException("failed to open global config file", "/x/y"); }, 12,
       "failed to open global config file : /x/y"},
      {"init io", [] { throw CCannotInitializeIOException(9); }, 10,
       "cannot initialize IO channel: 9"},
      {"spec type", [] { throw CUnknownProtocolSpecTypeException(3); }, 41,
       "unknown protocol spec type: 3"},
      {"msgbuf type", [] { throw CUnknownMsgBufTypeException(3); }, 3,
       "unknown message buffer type: 3"},
      {"io type", [] { throw CUnknownIOTypeException(8); }, 15, "unknown IO channel type: 8"},
      {"socket type", [] { throw CUnknownSocketTypeException(4); }, 11, "unknown socket type: 4"},
      {"too many ports", [] { throw CTooManyL4PortException(16); }, 37,
       "too many TCP/UDP port: 16"},
      {"too many ports text", [] { throw CTooManyL4PortException("1,2"); }, 37,
       "too many TCP/UDP port: 1,2"},
      {"rule dir", [] { throw CInvalidRuleDirectionException(4); }, 40,
       "invalid rule action id: 4"},
      {"spec dir", [] { throw CInvalidProtocolSpecDirException(3); }, 41,
       "invalid protocol spec dir (0-2): 3"},
      {"tcp flags", [] { throw CInvalidTCPFlagsException(0x1ffu); }, 38,
       "invalid TCP flags: 0x01ff"},
      {"id too long", [] { throw CIDTooLongException("abc"); }, 32, "id is too long: abc"},
      {"tcp options", [] { throw CTCPOptionsTooLongException(44); }, 39,
       "TCP options is too long: 44"},
      {"duplicate range", [] { throw CDuplicateProtocolSpecException(70); }, 41,
       "duplicate definition of protocol spec of tcp/udp port range"},
      {"duplicate set", [] { throw CDuplicateProtocolSpecException(71); }, 41,
       "duplicate definition of protocol spec of /tcp/udp port set"},
      {"duplicate dscp", [] { throw CDuplicateProtocolSpecException(76); }, 41,
       "duplicate definition of protocol spec of dscp"},
      {"socket", [] { throw CSocketException("s"); }, 11, "s"},
      {"ipfix full", [] { throw CIpfixPacketFullException(); }, 48, ""},
      {"input data", [] { throw CInvalidInputDataException("d"); }, 4, "d"},
      {"ipfix template", [] { throw CUnknownIpfixTemplateTypeException(300); }, 7,
       "Unknown template: 300"},
      {"ipfix", [] { throw CIpfixFWException("i"); }, 6, "i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      // Reached only when raise() returns. An exception from outside the family is not caught
      // below and fails the test through the framework.
      ADD_FAILURE() << "nothing thrown";
    } catch (const CQrelFWException& e) {
      EXPECT_EQ(e.getCode(), c.code);
      // Compared as strings, so the whole text must match and a mismatch prints both.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(QrelFWException, BaseDefaultsAndCopies) {
  CQrelFWException empty;
  // 5 is the code of a base exception given no status, with or without a text.
  EXPECT_EQ(empty.getCode(), 5u);
  EXPECT_STREQ(empty.what(), "");
  CQrelFWException withText(std::string("boom"));
  EXPECT_EQ(withText.getCode(), 5u);
  EXPECT_STREQ(withText.what(), "boom");

  CInvalidAddressException original("x", 1);
  // The copy must carry both the derived class's code and its formatted text, since the language
  // may copy an exception when it is thrown or caught by value.
  CInvalidAddressException copy(original);
  EXPECT_EQ(copy.getCode(), 33u);
  EXPECT_STREQ(copy.what(), "x: 1");
}

// Two kinds of message are told apart here: those put together by formatting, which have a length
// limit, and those that take a text as it is, which do not.
TEST(QrelFWException, FormattedPartIsCutAt255Characters) {
  std::string id(300, 'a');
  CIDTooLongException e(id.c_str());
  // The prefix "id is too long: " takes 16 of the 255 characters, so 239 of the 300 a's are left.
  std::string expected = ("id is too long: " + id).substr(0, 255);
  EXPECT_EQ(std::string(e.what()), expected);

  // Plain text arguments are taken whole.
  std::string longText(400, 'b');
  // The exception is a temporary, but its text is copied into a string before the statement ends.
  EXPECT_EQ(std::string(CUnsupportedException(longText.c_str()).what()), longText);
  // This class adds a prefix yet is not cut: 21 characters and 400 b's give 421, well over the
  // formatted limit.
  EXPECT_EQ(std::string(CInvalidTimeoutException(longText.c_str()).what()),
            "unrecognized timeout " + longText);
}

TEST(QrelFWException, NullTextAndOutOfRangeSpecKindAreSafe) {
  // Null counts as empty text, both where the text is the whole message and where it follows a
  // prefix.
  EXPECT_STREQ(CUnsupportedException(static_cast<const char*>(nullptr)).what(), "");
  EXPECT_STREQ(CIDTooLongException(nullptr).what(), "id is too long: ");
  // 200 has no name of its own, so the message falls back to the words for an unknown kind. The
  // table above shows kinds that do have one, such as 76 for dscp.
  EXPECT_STREQ(CDuplicateProtocolSpecException(200).what(),
               "duplicate definition of protocol spec of unknown protocol spec");
}

// The family does not derive from std::exception, so code that catches only standard exceptions
// lets it through. A boundary that must stop everything needs a handler for CQrelFWException as
// well.
TEST(QrelFWException, OnlyAFamilyHandlerCatchesIt) {
  bool caughtAsFamily = false;
  try {
    try {
      throw CIpfixFWException("x");
    } catch (const std::exception&) {
      // The inner handler comes first, so if the family ever became a standard exception it would
      // land here and end the test.
      FAIL() << "a standard handler must not catch the family";
    }
  } catch (const CQrelFWException&) {
    caughtAsFamily = true;
  }
  EXPECT_TRUE(caughtAsFamily);

  bool lockCaughtAsStd = false;
  try {
    // The lock exception is the opposite case: it is a standard exception, so a std::exception
    // handler does catch it.
    throw Locks::LockException(22);
  } catch (const std::exception&) {
    lockCaughtAsStd = true;
  }
  EXPECT_TRUE(lockCaughtAsStd);
}

}  // namespace
}  // namespace QrelFirewall
