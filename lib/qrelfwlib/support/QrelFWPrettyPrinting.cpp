/*
 * Keeps the printing function and its context as a pair that is replaced under one mutex.
 */
#include "support/QrelFWPrettyPrinting.h"

#include "locks/ScopedLock.h"

namespace QrelFirewall {

fw_pretty_printing_t g_qrelfw_pretty_printing = nullptr;
void* g_qrelfw_pretty_printing_context = nullptr;
Locks::Mutex g_qrelfw_pretty_printing_mutex;

bool SetPrettyPrinting(fw_pretty_printing_t function, void* context) {
  // Tested before locking: a thread already inside the hook would wait for itself.
  if (PrettyPrintingRunning()) return false;
  Locks::ScopedLock lock(g_qrelfw_pretty_printing_mutex);
  g_qrelfw_pretty_printing = function;
  g_qrelfw_pretty_printing_context = context;
  return true;
}

}  // namespace QrelFirewall
