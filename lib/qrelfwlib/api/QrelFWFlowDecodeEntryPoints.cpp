// A flow record's fields, in the public face.
#include "flow/FlowRecordDecoder.h"
#include "qrelfw/FWFlowRecord.h"

namespace QrelFirewall {

FWFlowAddresses decodeFlowAddresses(const FWFlowRecord_t& record,
                                    const FlowRecord::AreaLayout& layout) {
  return ReadFlowAddresses(record, layout);
}

FWFlowFields decodeFlowRecord(const FWFlowRecord_t& record) {
  return ReadFlowRecordFields(record);
}

}  // namespace QrelFirewall
