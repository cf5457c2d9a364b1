// The scanner's tokens and values, and its lexical errors, over the edge
// cases of the token rules.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "QrelFWParser.hpp"
#include "QrelFWScanner.hpp"
#include "StringConcatWarning.h"
#include "lang/FWParseError.h"
#include "lang/LangParseContext.h"
#include "lang/LangStreamInput.h"

using namespace QrelFirewall;

namespace {

// The address is in network byte order, as inet_ntop expects, so the text reads the same on any
// host.
std::string ipv4(in_addr address) {
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::string ipv6(const in6_addr& address) {
  char text[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &address, text, sizeof text);
  return text;
}

// Prints six lower-case hex pairs, so input in either case compares equal: 0A:0b becomes 0a:0b.
// The text takes 17 characters and a terminator, well inside the 32.
std::string ether(const fw_ether_t& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", e.octet[0], e.octet[1],
                e.octet[2], e.octet[3], e.octet[4], e.octet[5]);
  return text;
}

// Turns a token and its value into one line of text, so that a failed comparison shows readable
// lists. The token decides which member of the value is read; a new token with a value needs its
// own case here, or its value goes unchecked. The result is a string of its own and stays valid
// after the scanner and its context are gone.
std::string describe(int token, const YYSTYPE& v) {
  switch (token) {
    case KW_CREATE:
      return "create";
    case KW_ANY:
      return "any";
    case KW_FTP:
      return "ftp";
    case KW_NOT:
      return "not";
    case KW_SYN:
      return "SYN";
    case KW_TYPECODE:
      return "typecode";
    // Both words, pass and accept, arrive as this one token, so the tests cannot tell them apart.
    case KW_PASS:
      return "pass/accept";
    case KW_OPTION:
      return "option";
    case KW_ROUND_ROBIN:
      return "round-robin";
    case LBRACKET:
      return "[";
    case RBRACKET:
      return "]";
    case LBRACE:
      return "{";
    case RBRACE:
      return "}";
    case SEMICOLON:
      return ";";
    case COMMA:
      return ",";
    // Bare names and quoted text share this token. Quoted text comes without its outer quotes:
    // "it's" in double quotes gives it's.
    case STRING:
      return std::string("string ") + v.text;
    case DECIMAL:
      return "decimal " + std::to_string(v.number);
    // Written with a dash or a colon, a range gives the same token. After typecode the first
    // number of a colon pair may be the larger, so typecode 8:0 gives 8 and 0, while 8:0 alone is
    // refused as reversed.
    case RANGE:
      return "range " + std::to_string(v.range.low) + " " + std::to_string(v.range.high);
    case IPV4:
      return std::string("ipv4 ") + v.text;
    case IPV4_CIDR:
      return std::string("ipv4/cidr ") + v.text;
    case IPV4_MASK:
      return std::string("ipv4/mask ") + v.text;
    case IPV4_RANGE:
      return "ipv4-range " + ipv4(v.v4range.low) + " " + ipv4(v.v4range.high);
    case IPV4_PORT:
      return std::string("ipv4:port ") + v.text;
    // Matches lower-case any only. ANY:80 gives the keyword and then an error at the colon.
    case ANY_PORT:
      return std::string("any:port ") + v.text;
    case IPV6:
      return std::string("ipv6 ") + v.text;
    // Covers a prefix length and a written-out mask alike: fe80::/ffff:: comes as this token too.
    case IPV6_CIDR:
      return std::string("ipv6/cidr ") + v.text;
    case IPV6_RANGE:
      return "ipv6-range " + ipv6(v.v6range->low) + " " + ipv6(v.v6range->high);
    case ETHER:
      return "ether " + ether(v.ether);
    case ETHER_RANGE:
      return "ether-range " + ether(v.etherPair->first) + " " + ether(v.etherPair->second);
    case ETHER_MASK:
      return "ether-mask " + ether(v.etherPair->first) + " " + ether(v.etherPair->second);
    case UUID_PORT:
      return std::string("uuid:port ") + v.vnic->id + " " + std::to_string(v.vnic->index);
    // Tokens without a case show their number, which is how the error cases below name KW_FROM.
    default:
      return "token " + std::to_string(token);
  }
}

// What one run over a text gave. The record keeps status 0 unless the scanner met an error.
struct Scan {
  std::vector<std::string> tokens;
  FWParseError_t record{};
  std::vector<int> lines;  // the line after each token
};

// With `stream`, the text is read from a stream (8192 bytes a read) instead
// of being scanned in one buffer; without `quick`, the automaton reads every
// token.
Scan scan(const std::string& text, bool stream = false, bool quick = true) {
  // The context is set up and made current before the scanner exists, and the scanner writes its
  // errors through a pointer into result. That pointer is dropped with the scanner, before result
  // is returned.
  Scan result;
  LangParseContext context;
  context.setQuickScan(quick);
  LangParseContext::Scope scope(context);
  yyscan_t scanner = nullptr;
  yylex_init(&scanner);
  yyset_extra(&result.record, scanner);
  FILE* in = nullptr;
  YY_BUFFER_STATE buffer = nullptr;
  // Either branch leaves a current buffer behind: yy_scan_bytes switches to its own copy of the
  // text, while a buffer from yy_create_buffer has to be switched to by hand.
  if (stream) {
    in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    yyset_in(in, scanner);
    buffer = yy_create_buffer(in, static_cast<int>(kLangStreamBufferSize), scanner);
    yy_switch_to_buffer(buffer, scanner);
  } else {
    buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
  }
  // Flex keeps the line number in the current buffer, so it can be set only once a buffer is in
  // place.
  yyset_lineno(1, scanner);
  for (;;) {
    // A fresh value for each token, so nothing from the token before can show up in this one's
    // description.
    YYSTYPE value{};
    int token = yylex(&value, scanner);
    // Zero means the end of the input and also the stop after a lexical error. Callers tell the
    // two apart by the status in the record.
    if (token == 0) break;
    result.tokens.push_back(describe(token, value));
    result.lines.push_back(yyget_lineno(scanner));
  }
  // The buffer goes first, while the scanner that owns its bookkeeping still exists; the stream is
  // closed last, when nothing can read from it any more.
  if (buffer != nullptr) yy_delete_buffer(buffer, scanner);
  yylex_destroy(scanner);
  if (in != nullptr) std::fclose(in);
  return result;
}

struct TokenCase {
  const char* text;
  std::vector<std::string> tokens;
};

class ScannerTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ScannerTokens, GivesTheTokensAndValues) {
  Scan result = scan(GetParam().text);
  EXPECT_EQ(result.tokens, GetParam().tokens);
  // The token list alone cannot show that the input was read to its end, since an error also stops
  // the scan. Status 0 does.
  EXPECT_EQ(result.record.status, 0u) << result.record.message;
}

// How the UUID in the cases below is printed: the dashes of the script are gone, the sixteen bytes
// stand as hex pairs, and one dash parts the first eight from the last eight.
const std::string kUuidId = "12 34 56 78 12 34 12 34-12 34 12 34 56 78 9a bc";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ScannerTokens,
    ::testing::Values(
        TokenCase{"create Create create_x", {"create", "string Create", "string create_x"}},
        TokenCase{"ANY Ftp nOt syn SYN", {"any", "ftp", "not", "string syn", "SYN"}},
        TokenCase{"pass accept options round-robin",
                  {"pass/accept", "pass/accept", "option", "round-robin"}},
        TokenCase{"any:80 any", {"any:port any:80", "any"}},
        TokenCase{"1-2 1:2 1-2-3", {"range 1 2", "range 1 2", "range 1 2", "decimal -3"}},
        TokenCase{"-5 1UL 1LL 7l",
                  {"decimal -5", "decimal 1", "decimal 1", "string L", "decimal 7"}},
        TokenCase{"9223372036854775807 -9223372036854775808 0000000000000000000000000042 "
                  "0-2147483647",
                  {"decimal 9223372036854775807", "decimal -9223372036854775808", "decimal 42",
                   "range 0 2147483647"}},
        TokenCase{"0x1F 0X1F 0x",
                  {"decimal 31", "decimal 0", "string X1F", "decimal 0", "string x"}},
        TokenCase{"10.1.2.3-9 10.1.2.3/123",
                  {"ipv4-range 10.1.2.3 10.1.2.9", "ipv4/cidr 10.1.2.3/12", "decimal 3"}},
        TokenCase{"1.2.3.4-5.6.7.8 1.2.3.4/255.0.0.0 1.2.3.4 999.1.1.1",
                  {"ipv4-range 1.2.3.4 5.6.7.8", "ipv4/mask 1.2.3.4/255.0.0.0", "ipv4 1.2.3.4",
                   "ipv4 999.1.1.1"}},
        TokenCase{"10.0.0.1:443", {"ipv4:port 10.0.0.1:443"}},
        TokenCase{"12345678-1234-1234-1234-123456789abc.2 12345678-1234-1234-1234-123456789abc:2",
                  {"uuid:port " + kUuidId + " 2", "uuid:port " + kUuidId + " 2"}},
        // Hex digits of any case, printed in lower case; one to three index
        // digits, leading zeros read as decimal, a fourth digit a number of
        // its own.
        TokenCase{
            "ABCDEF01-2345-6789-aBcD-EF0123456789.000 12345678-1234-1234-1234-123456789abc:099 "
            "12345678-1234-1234-1234-123456789abc.999 12345678-1234-1234-1234-123456789abc:1000",
            {"uuid:port ab cd ef 01 23 45 67 89-ab cd ef 01 23 45 67 89 0",
             "uuid:port " + kUuidId + " 99", "uuid:port " + kUuidId + " 999",
             "uuid:port " + kUuidId + " 100", "decimal 0"}},
        TokenCase{":: ::1 fe80::1 1:2:3:4:5:6:7:8 1:2:3:4:5:6:7:: ::ffff:1.2.3.4 64:ff9b::1.2.3.4",
                  {"ipv6 ::", "ipv6 ::1", "ipv6 fe80::1", "ipv6 1:2:3:4:5:6:7:8",
                   "ipv6 1:2:3:4:5:6:7::", "ipv6 ::ffff:1.2.3.4", "ipv6 64:ff9b::1.2.3.4"}},
        TokenCase{"2001:db8::/32 ::1-::5 fe80::/ffff::",
                  {"ipv6/cidr 2001:db8::/32", "ipv6-range ::1 ::5", "ipv6/cidr fe80::/ffff::"}},
        TokenCase{"00:11:22:33:44:55 00:11:22:33:44:55-00:11:22:33:44:66 "
                  "0A:0b:00:00:00:00/ff:ff:00:00:00:00",
                  {"ether 00:11:22:33:44:55", "ether-range 00:11:22:33:44:55 00:11:22:33:44:66",
                   "ether-mask 0a:0b:00:00:00:00 ff:ff:00:00:00:00"}},
        TokenCase{"[ ] { } ; ,", {"[", "]", "{", "}", ";", ","}},
        TokenCase{"'a \"b\" c' \"it's\" \"x\\\"",
                  {"string a \"b\" c", "string it's", "string x\\"}},
        TokenCase{"a.b x/24 my-set ./p",
                  {"string a.b", "string x/24", "string my-set", "string ./p"}},
        TokenCase{"/* a\n*/ b # c */\nd", {"string b", "string d"}},
        TokenCase{"typecode 8:0 typecode 0:0", {"typecode", "range 8 0", "typecode", "range 0 0"}},
        // Bytes above 127 are text like any other inside quotes.
        TokenCase{"'\xb0\xe9t\xc3\xa9' x", {"string \xb0\xe9t\xc3\xa9", "string x"}}));

// A text that must fail, the tokens given before the failure, and the record it must leave.
struct LexErrorCase {
  std::string text;
  std::vector<std::string> tokensBefore;
  FWStatus_t status;
  std::string message;
};

class ScannerLexicalErrors : public ::testing::TestWithParam<LexErrorCase> {};

// Matching the token list exactly also shows that nothing comes after the error: in "3-1 x" the
// name x is never given.
TEST_P(ScannerLexicalErrors, RecordTheErrorAndEndTheInput) {
  Scan result = scan(GetParam().text);
  EXPECT_EQ(result.tokens, GetParam().tokensBefore);
  EXPECT_EQ(result.record.status, GetParam().status);
  EXPECT_EQ(std::string(result.record.message), GetParam().message);
}

// 255 characters is the longest name accepted, so one more is the shortest refused; 300 is past
// the message's size as well.
const std::string k255(255, 'a');
const std::string k300(300, 'a');

// Equal bounds count as reversed, as 2-2 shows. Range bounds end at 2147483647, and 1-4294967376
// guards against a cut to 32 bits: 4294967376 is 4294967296 + 80 and would otherwise pass as 1-80.
// Single numbers have the full signed 64-bit range, with one case just past either end. Address
// ranges do check their octets, and the short form reports the address it built, 10.1.2.300.
// Messages keep the first 255 characters, prefix included, hence the substr on the long names.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ScannerLexicalErrors,
    ::testing::Values(
        LexErrorCase{"2-2", {}, 16, "reversed range - 2-2"},
        LexErrorCase{"3-1 x", {}, 16, "reversed range - 3-1"},
        LexErrorCase{"typecode 8-0", {"typecode"}, 16, "reversed range - 8-0"},
        LexErrorCase{"8:0", {}, 16, "reversed range - 8:0"},
        LexErrorCase{
            "1-4294967376", {}, 16, "high bound of decimal range overflows - 1-4294967376"},
        LexErrorCase{"2147483648-2147483649",
                     {},
                     16,
                     "low bound of decimal range overflows - 2147483648-2147483649"},
        LexErrorCase{"0x10000000000000000", {}, 16, "hex integer overflows - 0x10000000000000000"},
        LexErrorCase{
            "99999999999999999999", {}, 16, "decimal integer overflows - 99999999999999999999"},
        LexErrorCase{
            "9223372036854775808", {}, 16, "decimal integer overflows - 9223372036854775808"},
        LexErrorCase{
            "-9223372036854775809", {}, 16, "decimal integer overflows - -9223372036854775809"},
        LexErrorCase{
            "1-2147483648", {}, 16, "high bound of decimal range overflows - 1-2147483648"},
        LexErrorCase{"10.1.2.3-300", {}, 33, "invalid ip address - 10.1.2.300"},
        LexErrorCase{"300.1.2.3-1.2.3.4", {}, 33, "invalid ip address - 300.1.2.3"},
        LexErrorCase{
            "'" + k255 + "a'", {}, 31, ("identifier too long - '" + k255 + "a'").substr(0, 255)},
        LexErrorCase{"'" + k255 + "' " + k300,
                     {"string " + k255},
                     31,
                     ("identifier is too long - " + k300).substr(0, 255)},
        LexErrorCase{"ANY:80", {"any"}, 16, "Unrecognized token:  :"},
        LexErrorCase{
            "from !10.0.0.1", {"token " + std::to_string(KW_FROM)}, 16, "Unrecognized token:  !"},
        LexErrorCase{"- 5", {}, 16, "Unrecognized token:  -"},
        LexErrorCase{"/*a*/ b */", {"string b"}, 16, "Unrecognized token:  *"},
        LexErrorCase{"'open", {}, 16, "Unrecognized token:  '"},
        LexErrorCase{"a \xb0 b", {"string a"}, 16, "Unrecognized token:  \xb0"}));

TEST(ScannerLines, CountLineFeedsInNewlinesStringsAndComments) {
  // "\r\n" counts once, "\r" alone not at all; a string or comment spanning
  // lines counts its line feeds.
  Scan result = scan("a\r\nb\rc\n'x\ny' /*\n\n*/ d # e\nf");
  EXPECT_EQ(result.tokens, (std::vector<std::string>{"string a", "string b", "string c",
                                                     "string x\ny", "string d", "string f"}));
  EXPECT_EQ(result.lines, (std::vector<int>{1, 2, 2, 4, 6, 7}));
}

TEST(ScannerLines, BlankRunsAndLineFeedsCountTheSameWhereverAReadEnds) {
  // Blanks, tabs and line feeds between tokens, after a comment and in a
  // string, with the end of the first read moved across all of them.
  const std::string tail = " \t\n\n b\t# c \n \t\n  d /* e */ \n\t f 'g\n h'\r\n \n";
  const std::vector<std::string> tokens = {"string a", "string b", "string d", "string f",
                                           "string g\n h"};
  // The tail starts at offset pad + 1. With reads of 8192 bytes, pad 8180 leaves its first 11
  // characters in the first read, pad 8191 leaves none, and larger pads end the read among the
  // blanks.
  for (size_t pad = 8180; pad <= 8200; ++pad) {
    const std::string text = "a" + std::string(pad, ' ') + tail;
    const Scan whole = scan(text);
    EXPECT_EQ(whole.tokens, tokens) << pad;
    // Two line feeds lead to b on 3, the comment's own and one more to d on 5, one to f on 6, and
    // the one inside the string to 7.
    EXPECT_EQ(whole.lines, (std::vector<int>{1, 3, 5, 6, 7})) << pad;
    EXPECT_EQ(whole.record.status, 0u) << pad;
    // The same text from a stream has to give what the single buffer gave, wherever the read was
    // cut.
    const Scan read = scan(text, true);
    EXPECT_EQ(read.tokens, whole.tokens) << pad;
    EXPECT_EQ(read.lines, whole.lines) << pad;
    EXPECT_EQ(read.record.status, 0u) << pad;
  }
}

// Scripts of words, numbers, addresses, strings, comments, punctuation and
// stray bytes glued together at random (a fixed seed), so that tokens meet
// every kind of neighbour, the buffer's end included.
std::vector<std::string> gluedScripts(size_t count) {
  // clang-format off
  static const char* const kWords[] = {
      "create", "Create", "rule", "at", "in", "inout", "protocol", "tcp", "any", "ANY", "from",
      "to", "port", "ip", "addrset", "accept", "drop", "not", "NOT", "flag", "SYN", "syn",
      "typecode", "round-robin", "tcp-conn-balance", "inet6", "ftp", "FTP", "options", "0", "7",
      "255", "65535", "99999999999999999999", "12345678", "0x1F", "0x", "-", "-5", ".", ":", "::",
      "/", "/*", "*/", "*", "#", "'", "\"", "{", "}", "[", "]", ";", ",", " ", "  ", "\t", "\n",
      "\r\n", "\r", "a", "x", "fe80", "dead", "beef", "a1", "e", "set9", "_x", "./p", "my-set",
      "10.1.2.3", "10.0.0.1/24", "10.0.0.1/123", "1.2.3.4-5", "1.2.3.4-5.6.7.8", "2001:db8::1",
      "00:11:22:33:44:55", "12345678-1234-1234-1234-123456789abc", "1-2", "1:2", "8:0", "1-2-3",
      "999.1.1.1", "1.2.3.4567", "'bench0'", "'a b'", "\"x y\"", "'\n'", "any:80", "\xb0", "!",
      "1UL", "inet6x", "in.x", "at1", "1.2.3", "1.2.3.4.5", "1.2.3.4/", "1-", "3-1", "10.1.2.3:443",
      "abcd:", "any:", "tcp-"};
  // clang-format on
  static const std::vector<std::string> pieces = [] {
    // Adds names at the length limit and one past it, and a quoted string one past it, so that
    // length errors occur among the random neighbours too.
    std::vector<std::string> all(std::begin(kWords), std::end(kWords));
    all.push_back(std::string(255, 'w'));
    all.push_back(std::string(256, 'w'));
    all.push_back("'" + std::string(256, 'q') + "'");
    return all;
  }();
  // The standard fixes this generator's output, and the plain remainders below keep it so; a
  // library distribution could differ between platforms. A change to the word list or to the order
  // of the draws changes the scripts.
  std::mt19937 random(20261213);
  std::vector<std::string> scripts;
  for (size_t i = 0; i < count; ++i) {
    std::string script;
    // From 1 to 30 pieces.
    const size_t length = 1 + random() % 30;
    for (size_t j = 0; j < length; ++j) {
      script += pieces[random() % pieces.size()];
      // About one piece in three is followed by a blank; the others touch their neighbour, which
      // is where token borders are hard to find.
      if (random() % 3 == 0) script += " ";
    }
    scripts.push_back(script);
  }
  return scripts;
}

TEST(ScannerQuickPath, FindsTheSameTokensLinesAndErrorsAsTheAutomaton) {
  for (const std::string& script : gluedScripts(4000)) {
    // The reference run: one buffer, with the quick path switched off. Both quick runs are held
    // against it, so a difference points at the quick path or at reading from a stream.
    const Scan automaton = scan(script, false, false);
    for (bool stream : {false, true}) {
      // A script has at most 30 pieces of up to 258 bytes, each with a blank, or 7770 bytes. That
      // is less than one 8192-byte read, so cuts inside a token are left to the next test.
      const Scan quick = scan(script, stream, true);
      EXPECT_EQ(quick.tokens, automaton.tokens) << script;
      EXPECT_EQ(quick.lines, automaton.lines) << script;
      EXPECT_EQ(quick.record.status, automaton.record.status) << script;
      EXPECT_STREQ(quick.record.message, automaton.record.message) << script;
    }
  }
}

TEST(ScannerQuickPath, TokensCutByTheEndOfAReadAreTheSame) {
  // The end of the first 8192-byte read falls inside each kind of token.
  for (const std::string token : {"protocol", "65535", "10.20.30.40", "10.0.0.0/24", "1000-2000",
                                  "'bench17'", "2001:db8::1"}) {
    // For protocol, 8 characters, pad runs from 8183 to 8192: first the token and the blank after
    // it just fit in the first read, then the cut moves back through the token, and at the end the
    // whole token lies in the second read.
    for (size_t pad = 8192 - token.size() - 1; pad <= 8192; ++pad) {
      const std::string text = std::string(pad, ' ') + token + " ;";
      EXPECT_EQ(scan(text, true).tokens, scan(text, false, false).tokens) << pad << token;
    }
  }
}

TEST(ScannerInput, ADirectoryAsInputIsAReadErrorNotAnExit) {
  FWParseError_t record{};
  LangParseContext context;
  LangParseContext::Scope scope(context);
  yyscan_t scanner = nullptr;
  yylex_init(&scanner);
  yyset_extra(&record, scanner);
  // A directory can be opened for reading on Linux, but reading from it fails, which gives a read
  // error without a broken device.
  FILE* directory = std::fopen("/", "r");
  ASSERT_NE(directory, nullptr);
  yyset_in(directory, scanner);
  YYSTYPE value{};
  // No buffer was made here, so the scanner makes its own on this first call and fails while
  // filling it. By default flex ends the process on such an error; here the call has to return 0
  // and leave the reason in the record.
  EXPECT_EQ(yylex(&value, scanner), 0);
  EXPECT_EQ(record.status, 12u);
  EXPECT_STREQ(record.message, "input in flex scanner failed");
  yylex_destroy(scanner);
  std::fclose(directory);
}

}  // namespace
