// The one shape of getinstances and getprofiles: count the records, fetch
// them into a buffer and print them; or fetch the one record a key names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Requests.h"

namespace Qrelioctl {

struct RecordQuery {
  FirewallRequest countRequest;
  FirewallRequest getRequest;
  size_t querySize;
  size_t keyWidth;  // the key is the query's first field
  size_t countOffset, lengthOffset, bufferOffset;
  size_t recordSize;
  void (*print)(const uint8_t* record);
  const char* countFormat;     // "Num ... = %u\n\n"
  const char* noMemoryFormat;  // "ERROR: no memory for %u ...: %s\n"
  const char* notFoundFormat;  // "ERROR: ... %s ...\n", the key
};

// With a key: the one record it names; without: every record.  0 on success,
// 1 after an "ERROR: " line.
int RunRecordQuery(const RecordQuery& q, const char* key);

}  // namespace Qrelioctl
