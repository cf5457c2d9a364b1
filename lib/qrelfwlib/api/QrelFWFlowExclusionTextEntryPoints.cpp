// The flow-exclusion texts of the public face.
#include "qrelfw/FWFlowExclusionText.h"
#include "support/QrelFWFlowExclusion.h"
#include "support/QrelFWUtilAddress.h"
#include "support/QrelFWUtilNumbers.h"
#include "support/QrelFWUtilUuid.h"

namespace QrelFirewall {

// These functions forward straight to the support parsers. Unlike the FW_* calls they neither log
// nor convert exceptions, and they report a plain bool instead of a status.
bool string2int(const char* text, int base, int* out) {
  return ParseInt(text, base, out);
}

bool string2netportrange(const char* text, uint16_t* low, uint16_t* high) {
  return ParseNetPortRange(text, low, high);
}

// maskOrEnd is one output with two meanings, a mask or the end of a range. Callers should look at
// isRange before using it.
bool string2ipv4net(const char* text, in_addr* address, in_addr* maskOrEnd, int* isRange) {
  return ParseIPv4Net(text, address, maskOrEnd, isRange);
}

bool string2ipv6net(const char* text, in6_addr* address, in6_addr* maskOrEnd, int* isRange) {
  return ParseIPv6Net(text, address, maskOrEnd, isRange);
}

// Array parameters are really pointers, so the compiler does not enforce the 6. Callers must
// supply full buffers for both mac and mask.
bool string2macmask(const char* text, uint8_t mac[6], uint8_t mask[6]) {
  return ParseMacMask(text, mac, mask);
}

bool string2macmaskwhole(const char* text, uint8_t mac[6], uint8_t mask[6]) {
  return ParseMacMaskWhole(text, mac, mask);
}

bool string2macwhole(const char* text, uint8_t mac[6]) {
  return ParseMacWhole(text, mac);
}

// index is meant to be read together with hasIndex, and uuid must point to 16 bytes.
bool string2vnicorvm(const char* text, uint8_t uuid[16], int* index, int* hasIndex) {
  return ParseVnicOrVm(text, uuid, index, hasIndex);
}

bool string2vnicorvmwhole(const char* text, uint8_t uuid[16], int* index, int* hasIndex) {
  return ParseVnicOrVmWhole(text, uuid, index, hasIndex);
}

// max counts entries, not bytes: a max of 8 needs 16 bytes of out here, but 8 bytes in
// string2protocols.
bool string2ethertypes(const char* text, uint16_t* out, int max, int* count) {
  return ParseEtherTypes(text, out, max, count);
}

bool string2protocols(const char* text, uint8_t* out, int max, int* count) {
  return ParseProtocols(text, out, max, count);
}

void PrintFlowExclusion(fw_context_printf_t print, void* context, const FWFlowExclusion_t* record) {
  WriteFlowExclusion(print, context, record);
}

// Takes a printer that writes to a FILE stream, where PrintFlowExclusion takes one with a free
// context pointer. The two printer types are not interchangeable.
void PrintFlowExclusionLong(fw_file_printf_t print, FILE* stream, const FWFlowExclusion_t* record) {
  WriteFlowExclusionLong(print, stream, record);
}

}  // namespace QrelFirewall
