#include "api/QrelFWPrettyPrinting.h"

#include "locks/ScopedLock.h"

namespace QrelFirewall {

fw_pretty_printing_t g_qrelfw_pretty_printing = nullptr;
void* g_qrelfw_pretty_printing_context = nullptr;
Locks::Mutex g_qrelfw_pretty_printing_mutex;
Locks::Mutex qrel_feature_mutex;

}  // namespace QrelFirewall

void FW_SetLibPrettyPrinting(fw_pretty_printing_t function, void* context) {
  using namespace QrelFirewall;
  Locks::ScopedLock lock(g_qrelfw_pretty_printing_mutex);
  g_qrelfw_pretty_printing = function;
  g_qrelfw_pretty_printing_context = context;
}
