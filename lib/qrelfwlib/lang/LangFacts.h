// The rule language's facts: the value each keyword of a rule statement
// stands for, and the largest numbers the language takes.  The grammar's
// actions and the quick path for rule statements (LangQuickRule.h) read them
// here, and nowhere else are they written, so the two readers cannot give
// the same text two meanings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "QrelFWParser.hpp"

namespace QrelFirewall {

// A keyword and the value it stands for.
struct LangKeywordValue {
  int token;
  uint16_t value;
};

// The value `token` stands for in `table`.  The tables' own names below ask
// it at compile time, where a token the table does not hold does not compile.
template <size_t N>
constexpr uint16_t LangValueOf(const LangKeywordValue (&table)[N], int token) {
  for (const LangKeywordValue& row : table)
    if (row.token == token) return row.value;
  throw "no such keyword in this table";
}

template <size_t N>
constexpr uint16_t LangAllValues(const LangKeywordValue (&table)[N]) {
  uint16_t all = 0;
  for (const LangKeywordValue& row : table) all = static_cast<uint16_t>(all | row.value);
  return all;
}

// The TCP header's flags by name, the most used first.  A flag written as a
// number may hold any of them together, and nothing else.
inline constexpr LangKeywordValue kLangTcpFlags[] = {
    {KW_SYN, 0x002}, {KW_FIN, 0x001}, {KW_RST, 0x004}, {KW_PSH, 0x008}, {KW_ACK, 0x010},
    {KW_URG, 0x020}, {KW_ECE, 0x040}, {KW_CWR, 0x080}, {KW_NS, 0x100}};
template <int token>
inline constexpr uint16_t kLangTcpFlag = LangValueOf(kLangTcpFlags, token);
inline constexpr uint64_t kLangTcpFlagsMax = LangAllValues(kLangTcpFlags);

// The direction every rule names.
inline constexpr LangKeywordValue kLangDirections[] = {{KW_INOUT, 0}, {KW_IN, 1}, {KW_OUT, 2}};
template <int token>
inline constexpr uint16_t kLangDirection = LangValueOf(kLangDirections, token);

// The address family a rule may name; one that names none is for both.
inline constexpr LangKeywordValue kLangFamilies[] = {{KW_INET, 1}, {KW_INET6, 2}};
template <int token>
inline constexpr uint16_t kLangFamily = LangValueOf(kLangFamilies, token);
inline constexpr uint16_t kLangBothFamilies = 0;

// The position of a rule that gives none.
inline constexpr int64_t kLangNoPosition = 0;

// The flags of a rule's action ("with log", "with { log, copy }"), and the
// one that "as <application>" sets with the application's number; they
// travel together in LangActionFlags.
inline constexpr LangKeywordValue kLangActionFlags[] = {
    {KW_LOG, 0x0001}, {KW_COPY, 0x0002}, {KW_NOFLOW, 0x0008}};
template <int token>
inline constexpr uint16_t kLangActionFlag = LangValueOf(kLangActionFlags, token);
inline constexpr uint16_t kLangApplicationFlag = 0x0004;
inline constexpr LangKeywordValue kLangApplications[] = {
    {KW_FTP, 1}, {KW_ORACLE, 2}, {KW_SUNRPC, 3}, {KW_DCERPC, 4}};
template <int token>
inline constexpr uint16_t kLangApplication = LangValueOf(kLangApplications, token);

// How a DNAT rule picks from its pool.
inline constexpr LangKeywordValue kLangPoolOptions[] = {
    {KW_ROUND_ROBIN, 4}, {KW_RANDOM, 2}, {KW_TCP_CONN_BALANCE, 5}};
template <int token>
inline constexpr uint16_t kLangPoolOption = LangValueOf(kLangPoolOptions, token);

// The largest numbers, each as large as its field holds.
inline constexpr uint64_t kLangProtocolMax = std::numeric_limits<uint8_t>::max();
inline constexpr uint64_t kLangEtherTypeMax = std::numeric_limits<uint16_t>::max();
inline constexpr uint64_t kLangPortMax = std::numeric_limits<uint16_t>::max();  // TCP or UDP
inline constexpr uint64_t kLangIcmpMax = std::numeric_limits<uint8_t>::max();   // type or code
inline constexpr uint64_t kLangDscpMax = (1u << 6) - 1;                         // six bits
// A DNAT rule's persist timeout.
inline constexpr uint64_t kLangPersistTimeoutMax = std::numeric_limits<uint16_t>::max();
// Either end of a number range ("1000-2000", "8:0").
inline constexpr uint64_t kLangRangeBoundMax = std::numeric_limits<int32_t>::max();
// A name or a quoted text, in bytes.
inline constexpr size_t kLangLongestName = 255;
// Up to this many decimal digits no value overflows, so no digit of them
// needs a check.
inline constexpr int kLangSafeDecimalDigits = std::numeric_limits<int64_t>::digits10;

}  // namespace QrelFirewall
