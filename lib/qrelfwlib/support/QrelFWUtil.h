// Text and helper utilities shared by the library and the front end.
//
// Parsers are named string2<thing>: they return true when the whole text
// parsed and write their results through pointers (partial results may be
// left on failure).  Printers are named <thing>2string: they write into a
// caller's buffer of a given size, never past it, always terminate it, and
// return whether the whole text fit.
//
// Besides text, this header holds the range-to-network splitting, address
// tests, the 64-bit key hash, the safe save of configuration files and the
// running of helper programs.  Nothing here keeps state except the two SSL/TLS
// name maps, which library initialisation fills.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "qrelfw/FWAddress.h"
#include "qrelfw/FWFlowExclusion.h"

struct pyx_port_t;

namespace QrelFirewall {

// A vNIC id: the VM's uuid and the NIC's index (0 to 999 in text).
struct FWVnicId_t {
  uint8_t uuid[16];
  int32_t index;

  auto operator<=>(const FWVnicId_t&) const = default;
  bool operator==(const FWVnicId_t&) const = default;
};
static_assert(sizeof(FWVnicId_t) == 20, "FWVnicId_t must stay 20 bytes");

// ---- numbers, ports, prefixes ---------------------------------------------

bool string2int(const char* text, int base, int* out);
bool string2port(const char* text, int* port);
// "low-high" or "low:high" with low <= high.
bool string2portrange(const char* text, int* low, int* high);
// As string2portrange, with low < high.
bool string2strictportrange(const char* text, int* low, int* high);
// One port (high stays 0) or a strict range; both stored in network order.
bool string2netportrange(const char* text, uint16_t* low, uint16_t* high);
bool string2ipv4prefix(const char* text, int* prefix);
bool string2ipv6prefix(const char* text, int* prefix);
bool ipv4prefix2mask(uint32_t prefix, in_addr* mask);
bool ipv6prefix2mask(uint32_t prefix, in6_addr* mask);
// False for a non-contiguous mask.
bool ipv4mask2prefix(in_addr mask, uint32_t* prefix);
bool ipv6mask2prefix(const in6_addr* mask, uint32_t* prefix);
uint64_t ntoh64(uint64_t value);
uint64_t hton64(uint64_t value);

// ---- addresses -------------------------------------------------------------

// inet_pton of the first blank-delimited token (at most 45 characters); 1 when
// it parsed.  Text after the token is ignored.
int string2inetaddr(int family, const char* text, void* out);
// "addr", "addr/prefix", "addr/mask" or "start-end" (isRange = 1).
bool string2ipv4net(const char* text, in_addr* address, in_addr* maskOrEnd, int* isRange);
bool string2ipv6net(const char* text, in6_addr* address, in6_addr* maskOrEnd, int* isRange);
// "a.b.c.d:port"; the port in host order.
bool string2ipv4port(const char* text, in_addr* address, uint16_t* port);
// "xx:xx:xx:xx:xx:xx[/mask]" or with '-'; the address is ANDed with the mask.
bool string2macmask(const char* text, uint8_t mac[6], uint8_t mask[6]);
// Address records through the address objects; failures are logged.
bool string2ip(const char* text, FWAddress_t* out);
bool string2mac(const char* text, FWAddress_t* out);
// Types 1, 2, 5 and 6; any other type throws CUnsupportedException.
bool ip2string(const FWAddress_t* address, char* buffer, uint32_t size);

// ---- UUIDs and vNIC ids ----------------------------------------------------

// Spaced form "xx xx xx xx xx xx xx xx-xx xx xx xx xx xx xx xx".
bool string2uuid(uint8_t uuid[16], const char* text);
// Canonical form 8-4-4-4-12.
bool string2canonicaluuid(uint8_t uuid[16], const char* text);
// Canonical + ".nnn", spaced + ":nnn" or spaced + ".nnn".
bool string2vnicid(uint8_t uuid[16], int* index, const char* text);
// A vNIC id (hasIndex = 1) or a bare uuid naming a VM (hasIndex = 0).
bool string2vnicorvm(const char* text, uint8_t uuid[16], int* index, int* hasIndex);
bool uuid2string(const uint8_t uuid[16], char* buffer, uint32_t size);
bool uuid2canonicalstring(const uint8_t uuid[16], char* buffer, uint32_t size);
bool vnicid2string(const uint8_t uuid[16], int index, char* buffer, uint32_t size);
bool uuidstring2vnicidstring(const char* spacedUuid, int index, char* buffer, uint32_t size);
// Kernel address-set ids are at most 35 characters; longer container ids of
// vNICs are shortened to 32 hex digits, a kind letter and a two-digit index.
bool containerid2addrsetid(const std::string& id, char out[36]);

// ---- switch ports ----------------------------------------------------------

// "\"id:index\"".
bool pyxport2string(const pyx_port_t* port, char* buffer, uint32_t size);
// Canonical uuid + ".nnn"; an id that is not a spaced uuid throws.
bool vnicport2string(const pyx_port_t* port, char* buffer, uint32_t size);

// ---- timeouts ----------------------------------------------------------------

inline constexpr int kFWTimeoutCount = 20;
extern const char* const g_qrelfw_timeout_name[kFWTimeoutCount];
// 0 to 19, or 21 for an unknown name.
int timeoutname2index(const char* name);
// Exactly count non-negative decimal values separated by blanks, ',' or ':'.
bool string2timeouts(const char* text, uint32_t* values, uint32_t count);

// ---- flow exclusion ----------------------------------------------------------

// Items separated by ',', blanks or tabs; at most max are stored.
bool string2ethertypes(const char* text, uint16_t* out, int max, int* count);
bool string2protocols(const char* text, uint8_t* out, int max, int* count);
typedef int (*fw_context_printf_t)(void* context, const char* format, ...);
typedef int (*fw_file_printf_t)(FILE* stream, const char* format, ...);
void PrintFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record);
void PrintFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record);

// ---- SSL/TLS names -----------------------------------------------------------

extern std::map<uint32_t, std::string> g_ssl_version_map;
extern std::map<uint32_t, std::string> g_cipher_spec_map;
void InitSslVersionNames();
void InitCipherSuiteNames();
const char* sslversion2string(uint32_t version);
const char* cipherspec2string(uint32_t code);
bool sslinfo2string(const char* data, uint32_t length, char* out, uint32_t outSize);

// ---- range splitting and address tests ---------------------------------------

typedef bool (*ipv4range2cidr_callback)(void* context, in_addr network, unsigned prefix);
typedef bool (*ipv6range2cidr_callback)(void* context, in6_addr network, unsigned prefix);
// Calls back once per aligned block, ascending; false when a callback did.
bool ipv4range2cidr(in_addr start, in_addr end, void* context, ipv4range2cidr_callback callback);
// The ends must share their upper 64 bits, else false without a callback.
bool ipv6range2cidr(in6_addr start, in6_addr end, void* context, ipv6range2cidr_callback callback);
// Standard callbacks: the context is an FWAddressSet_t receiving one record per block.
bool ipv4cidr_callback(void* context, in_addr network, unsigned prefix);
bool ipv6cidr_callback(void* context, in6_addr network, unsigned prefix);

bool IsBroadcastAddress(const FWAddress_t* address);
bool IsMulticastAddress(const FWAddress_t* address);
bool IsLinkLocalAddress(const FWAddress_t* address);

// ---- hashing -----------------------------------------------------------------

// The lookup3 hashes on little-endian data.  hashlittle2 returns the primary
// result in the low 32 bits and the secondary in the high 32 bits.
uint64_t hashlittle2(const void* key, uint32_t length, uint32_t primarySeed,
                     uint32_t secondarySeed);
uint32_t hashlittle(const void* key, uint32_t length, uint32_t seed);

// ---- files and child processes -------------------------------------------------

typedef int UtilStatus_t;
inline constexpr UtilStatus_t UTIL_STATUS_SUCCESS = 1;
// Writes object to output: a std::fstream* (file form) or std::string* (string form).
typedef UtilStatus_t (*util_serialize_callback_t)(void* object, void* output);

// Writes path + ".tmp", keeps the previous file as path + ".old", then
// renames the temporary file over path.  path is replaced only by a complete
// new version; false on any failure.
bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback);
// The callback fills a string, which is written whole to stream.
bool SerializeToFilePointer(FILE* stream, void* object, util_serialize_callback_t callback);

// Runs path with argv and no environment, feeding inputData to its standard
// input and collecting its standard output and error.  *outLength and
// *errLength give the capacities on entry and the counts read on return
// (*outLength -1 when nothing was read; outBuffer is always terminated within
// its capacity).  False only when the child could not be started.
bool RunCommand(const char* path, char* const argv[], char* outBuffer, int* outLength,
                char* errBuffer, int* errLength, const void* inputData, uint32_t inputLength);

}  // namespace QrelFirewall
