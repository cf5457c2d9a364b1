// The flow-record handles: a fixed snapshot, the page message rewritten by
// every page request, and the bytes of the last page.
#pragma once

#include <string>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"
#include "qrelfw/FWFlowRecords.h"

template <typename Message>
struct FWRecordsHandle {
  std::vector<tarn::FlowRecord> snapshot;
  Message message;
  std::string bytes;
};

struct FWFlowRecordsHandle : FWRecordsHandle<tarn::FlowRecords> {};
struct FWLiveRecordsHandle : FWRecordsHandle<tarn::LiveRecords> {};
