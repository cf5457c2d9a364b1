/*
 * Recognises the language's keywords by a perfect hash built at compile time. LangFindKeyword
 * hashes the length and the outer bytes of a word to one slot, which names at most one candidate,
 * and then compares the whole word with it. LangSpellingsOf goes the other way, from a token to
 * the words that spell it, with their bytes prepared for the same kind of head and tail
 * comparison. Both draw on a single constant table, so a word added there reaches both.
 */
#include "lang/LangKeywords.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "QrelFWParser.hpp"

namespace QrelFirewall {

namespace {

// The last column allows any letter case; such words must be written here in lower case, because
// only the input is folded when they are compared. Two words may share a token, as "pass" and
// "accept" do, but a third makes LangSpellingsOf throw. The order of such a pair decides which is
// its first spelling.
constexpr LangKeyword kKeywords[] = {
    {"create", KW_CREATE, "CREATE", false},
    {"add", KW_ADD, "ADD", false},
    {"delete", KW_DELETE, "DELETE", false},
    {"replace", KW_REPLACE, "REPLACE", false},
    {"describe", KW_DESCRIBE, "DESCRIBE", false},
    {"destroy", KW_DESTROY, "DESTROY", false},
    {"enable", KW_ENABLE, "ENABLE", false},
    {"disable", KW_DISABLE, "DISABLE", false},
    {"set", KW_SET, "SET", false},
    {"reorder", KW_REORDER, "REORDER", false},
    {"clear", KW_CLEAR, "CLEAR", false},
    {"ruleset", KW_RULESET, "RULESET", false},
    {"addrset", KW_ADDRSET, "ADDRSET", false},
    {"address", KW_ADDRESS, "ADDRESS", false},
    {"shared", KW_SHARED, "SHARED", false},
    {"rule", KW_RULE, "RULE", false},
    {"pyxswitch", KW_PYXSWITCH, "PYXSWITCH", false},
    {"port", KW_PORT, "PORT", false},
    {"root", KW_ROOT, "ROOT", false},
    {"default", KW_DEFAULT, "DEFAULT", false},
    {"agent", KW_AGENT, "AGENT", false},
    {"pyxport", KW_PYXPORT, "PYXPORT", false},
    {"inet", KW_INET, "INET", false},
    {"inet6", KW_INET6, "INET6", false},
    {"ip", KW_IP, "IP", false},
    {"mac", KW_MAC, "MAC", false},
    {"vnic", KW_VNIC, "VNIC", false},
    {"size", KW_SIZE, "SIZE", false},
    {"stat", KW_STAT, "STAT", false},
    {"revision", KW_REVISION, "REVISION", false},
    {"checksum", KW_CHECKSUM, "CHECKSUM", false},
    {"at", KW_AT, "AT", false},
    {"inout", KW_INOUT, "INOUT", false},
    {"in", KW_IN, "IN", false},
    {"out", KW_OUT, "OUT", false},
    {"of", KW_OF, "OF", false},
    {"to", KW_TO, "TO", false},
    {"as", KW_AS, "AS", false},
    {"with", KW_WITH, "WITH", false},
    {"and", KW_AND, "AND", false},
    {"into", KW_INTO, "INTO", false},
    {"from", KW_FROM, "FROM", false},
    {"all", KW_ALL, "ALL", false},
    {"pass", KW_PASS, "PASS", false},
    {"accept", KW_PASS, "ACCEPT", false},
    {"drop", KW_DROP, "DROP", false},
    {"reject", KW_REJECT, "REJECT", false},
    {"deny", KW_REJECT, "DENY", false},
    {"jumpto", KW_JUMPTO, "JUMPTO", false},
    {"punt", KW_PUNT, "PUNT", false},
    {"snat", KW_SNAT, "SNAT", false},
    {"dnat", KW_DNAT, "DNAT", false},
    {"log", KW_LOG, "LOG", false},
    {"noflow", KW_NOFLOW, "NOFLOW", false},
    {"tag", KW_TAG, "TAG", false},
    {"stateless", KW_STATELESS, "STATELESS", false},
    {"dscp", KW_DSCP, "dscp", false},
    {"ftp", KW_FTP, "FTP", true},
    {"oracle", KW_ORACLE, "ORACLE", true},
    {"dcerpc", KW_DCERPC, "DCERPC", true},
    {"sunrpc", KW_SUNRPC, "SUNRPC", true},
    {"divert", KW_DIVERT, "DIVERT", false},
    {"macrewrite", KW_MACREWRITE, "MACREWRITE", false},
    {"copy", KW_COPY, "COPY", false},
    {"not", KW_NOT, "NOT", true},
    {"ethertype", KW_ETHERTYPE, "ETHERTYPE", false},
    {"protocol", KW_PROTOCOL, "PROTOCOL", false},
    {"flag", KW_FLAG, "FLAG", false},
    {"SYN", KW_SYN, "SYN", false},
    {"FIN", KW_FIN, "FIN", false},
    {"RST", KW_RST, "RST", false},
    {"PSH", KW_PSH, "PSH", false},
    {"ACK", KW_ACK, "ACK", false},
    {"URG", KW_URG, "URG", false},
    {"ECE", KW_ECE, "ECE", false},
    {"CWR", KW_CWR, "CWR", false},
    {"NS", KW_NS, "NS", false},
    {"option", KW_OPTION, "OPTION", false},
    {"options", KW_OPTION, "OPTION", false},
    {"icmptype", KW_ICMPTYPE, "ICMPTYPE", false},
    {"typecode", KW_TYPECODE, "TYPECODE", false},
    {"list", KW_LIST, "LIST", false},
    {"connection", KW_CONNECTION, "CONNECTION", false},
    {"connections", KW_CONNECTION, "CONNECTION", false},
    {"count", KW_COUNT, "COUNT", false},
    {"spoofguard", KW_SPOOFGUARD, "SPOOFGUARD", false},
    {"kif", KW_KIF, "KIF", false},
    {"any", KW_ANY, "ANY", true},
    {"config", KW_CONFIG, "CONFIG", false},
    {"device", KW_DEVICE, "DEVICE", false},
    {"file", KW_FILE, "FILE", false},
    {"socket", KW_SOCKET, "SOCKET", false},
    {"hoke", KW_HOKE, "HOKE", false},
    {"save", KW_SAVE, "SAVE", false},
    {"debug", KW_DEBUG, "DEBUG", false},
    {"strict", KW_STRICT, "STRICT", false},
    {"timeout", KW_TIMEOUT, "TIMEOUT", false},
    {"poolopt", KW_POOLOPT, "POOLOPT", false},
    {"round-robin", KW_ROUND_ROBIN, "ROUND-ROBIN", false},
    {"random", KW_RANDOM, "RANDOM", false},
    {"tcp-conn-balance", KW_TCP_CONN_BALANCE, "TCP-CONN-BALANCE", false},
};

// These bounds are also what the code below can handle: slotOf reads the last two bytes, so it
// needs two, and a pair of 8-byte loads covers no more than 16, the length of "tcp-conn-balance".
constexpr size_t kShortest = 2;
constexpr size_t kLongest = 16;
constexpr unsigned kSlotBits = 10;

constexpr size_t lengthOf(const char* text) {
  return std::string_view(text).size();
}

// A multiplicative hash of the length and the first two and last two bytes,
// blind to case for letters (the other bytes a word holds keep their value or
// become one no keyword holds).  The multiplier was searched for so that no
// two keywords share a slot; the table below fails to compile if a new
// keyword does, and then another multiplier must be found.
constexpr uint32_t kMultiplier = 0x02ca6e0f;

// Needs at least two bytes of text. For "in" the first and last pairs are the same, giving
// 0x6e696e69; the length 2 shifted by 27 is 0x10000000, so the key is 0x7e696e69. The product
// wraps at 32 bits and its top 10 bits are the slot, so whatever the input, the index stays within
// the 1024 entries.
constexpr size_t slotOf(const char* text, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(text[i] | 0x20); };
  const uint32_t key = (byte(0) | byte(1) << 8 | byte(length - 2) << 16 | byte(length - 1) << 24) ^
                       static_cast<uint32_t>(length) << 27;
  return static_cast<uint32_t>(key * kMultiplier) >> (32 - kSlotBits);
}

// One hash entry: the candidate's length, and its index in kKeywords rather than a pointer, which
// keeps the entry at two bytes.
struct Slot {
  uint8_t length = 0;  // 0 for an empty slot
  uint8_t keyword = 0;
};

// Evaluated by the compiler, so nothing is built at run time, and reaching a throw in here stops
// the build instead of raising an exception.
constexpr std::array<Slot, size_t{1} << kSlotBits> kTable = [] {
  std::array<Slot, size_t{1} << kSlotBits> table{};
  for (size_t k = 0; k < std::size(kKeywords); ++k) {
    const size_t length = lengthOf(kKeywords[k].text);
    if (length < kShortest || length > kLongest) throw "a keyword outside the lengths looked up";
    Slot& slot = table[slotOf(kKeywords[k].text, length)];
    if (slot.length != 0) throw "two keywords share a slot: search another multiplier";
    slot = {static_cast<uint8_t>(length), static_cast<uint8_t>(k)};
  }
  return table;
}();

// Slot stores the index in a uint8_t; a larger index would wrap and point to another keyword.
static_assert(std::size(kKeywords) < 256);

template <typename Word>
Word load(const char* at) {
  Word word;
  // Copied with memcpy because the text may start at any alignment.
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Two overlapping loads of the widest size that fits cover every byte of a
// word of 2 to 16 bytes without a loop or a read past its end.  Case-blind
// keywords are all letters: setting bit 5 of every byte of the word only
// ever turns an upper-case letter into its lower case there.
template <typename Word>
bool sameWords(const char* text, const char* keyword, size_t length, bool fold) {
  const Word mask = fold ? static_cast<Word>(0x2020202020202020ull) : 0;
  // Where the second load starts. For "agent" with 4-byte words this is 1, so the loads cover
  // bytes 0 to 3 and 1 to 4; when the length equals the word size it is 0 and both loads read the
  // same bytes.
  const size_t last = length - sizeof(Word);
  return (load<Word>(text) | mask) == load<Word>(keyword) &&
         (load<Word>(text + last) | mask) == load<Word>(keyword + last);
}

bool spells(const LangKeyword& keyword, const char* text, size_t length) {
  // The widths are tried from the largest down so that the length lies between one and two words:
  // 8 to 16, 4 to 7, or 2 to 3 bytes. Outside that, the two loads would leave a gap or run past
  // the end.
  if (length >= 8) return sameWords<uint64_t>(text, keyword.text, length, keyword.anyCase);
  if (length >= 4) return sameWords<uint32_t>(text, keyword.text, length, keyword.anyCase);
  return sameWords<uint16_t>(text, keyword.text, length, keyword.anyCase);
}

}  // namespace

// The text needs no terminating NUL, as only `length` bytes are read. The result points into the
// constant table and stays valid for the whole run; null means the word is no keyword.
const LangKeyword* LangFindKeyword(const char* text, size_t length) {
  // Must come before the hash, which would index before the start of the text for a length below
  // 2.
  if (length < kShortest || length > kLongest) return nullptr;
  const Slot slot = kTable[slotOf(text, length)];
  // Rejects empty slots too, since their length is 0. Equal lengths are also what keeps the loads
  // in spells() inside the keyword's own text.
  if (slot.length != length) return nullptr;
  const LangKeyword& keyword = kKeywords[slot.keyword];
  // The hash ignores case, so "syn" lands in the slot of "SYN"; this comparison is what refuses
  // it, as that keyword is not marked for any case.
  return spells(keyword, text, length) ? &keyword : nullptr;
}

namespace {

// Prepares a keyword for comparison by its first and last `width` bytes, with the same width steps
// as spells(). "any" has length 3 and width 2, so its head starts at offset 0 and its tail at
// offset 1, and its fold is 0x2020.
LangSpelling spellingOf(const LangKeyword& keyword) {
  LangSpelling spelling;
  spelling.keyword = &keyword;
  spelling.length = lengthOf(keyword.text);
  spelling.width = spelling.length >= 8 ? 8 : spelling.length >= 4 ? 4 : 2;
  // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined; width 2 gives
  // 0xFFFF.
  const uint64_t all =
      spelling.width == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * spelling.width)) - 1;
  // Limited to the bytes in use, so the bits above a narrow head or tail stay clear.
  spelling.fold = keyword.anyCase ? 0x2020202020202020ull & all : 0;
  spelling.head = LangKeywordBytes(keyword.text, spelling.width) | spelling.fold;
  spelling.tail =
      LangKeywordBytes(keyword.text + spelling.length - spelling.width, spelling.width) |
      spelling.fold;
  return spelling;
}

}  // namespace

// Scans the whole table and fills the two places in table order: KW_PASS yields "pass", then
// "accept". A token with one word leaves second.keyword null, and a token that is no keyword
// leaves both null.
LangSpellings LangSpellingsOf(int token) {
  LangSpellings spellings;
  for (const LangKeyword& keyword : kKeywords) {
    if (keyword.token != token) continue;
    if (spellings.first.keyword == nullptr)
      spellings.first = spellingOf(keyword);
    else if (spellings.second.keyword == nullptr)
      spellings.second = spellingOf(keyword);
    else
      throw std::logic_error("a token of more than two keywords");
  }
  return spellings;
}

}  // namespace QrelFirewall
