// Kernel rule and address records as rule text.
#include "model/QrelFWRecordRender.h"
#include "qrelfw/FWRender.h"

FWStatus_t FW_GetRuleString(const FWRule_t* rules, uint32_t count, char* buf, uint32_t size) {
  return QrelFirewall::RenderRules(rules, count, buf, size);
}

FWStatus_t FW_GetAddressString(const FWAddress_t* addrs, uint32_t count, char* buf, uint32_t size) {
  return QrelFirewall::RenderAddresses(addrs, count, buf, size);
}
