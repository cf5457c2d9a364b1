// The process-wide map from filter names to their flow tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/qrelfwlib/tarn.pb.h"
#include "locks/Mutex.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {

class CQrelFlowTable;

class CQrelFilterTable {
 public:
  static CQrelFilterTable* getInstance();
  ~CQrelFilterTable();
  CQrelFilterTable(const CQrelFilterTable&) = delete;
  CQrelFilterTable& operator=(const CQrelFilterTable&) = delete;

  // Mode 2 gathers live flows, any other mode aggregated ones.  The vNIC of
  // the first call for a name stays with its table.
  FWStatus_t addFilterFlows(const char* filterName, const char* vnicText, uint32_t vnicIndex,
                            const char* kernelFilterName, uint32_t aggregationMask,
                            uint8_t interval, uint8_t mode, uint32_t* recentCount);
  FWStatus_t deleteFilterFlows(const char* filterName);
  void getFlowRecords(std::vector<tarn::FlowRecord>* out, uint32_t aggregationMask,
                      const char* filterName, bool realTime);
  FWStatus_t configureFlowExclusion(const char* filterName, const uint32_t* exclusionRecord);
  FWStatus_t configureFlowCollection(const char* filterName, uint32_t flags);

 private:
  CQrelFilterTable() = default;

  std::map<std::string, CQrelFlowTable*> mTables;

  static CQrelFilterTable* mpInstance;
  static Locks::Mutex mInstanceLock;
  static Locks::Mutex mFilterTableLock;
};

}  // namespace QrelFirewall
