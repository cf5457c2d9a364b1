// The result printing hook that FW_SetLibPrettyPrinting installs.  Every
// printer of kernel replies holds g_qrelfw_pretty_printing_mutex for its
// whole run and prints nothing when no function is installed.
#pragma once

#include "locks/Mutex.h"
#include "qrelfw/FWLib.h"

namespace QrelFirewall {

extern fw_pretty_printing_t g_qrelfw_pretty_printing;
extern void* g_qrelfw_pretty_printing_context;
extern Locks::Mutex g_qrelfw_pretty_printing_mutex;

// Installs function and context together, under the printers' lock.  From
// inside the hook itself it changes nothing and gives false.
bool SetPrettyPrinting(fw_pretty_printing_t function, void* context);

// True on the thread whose printing hook is running: it holds the printers'
// lock, which every printer takes.
inline bool PrettyPrintingRunning() {
  return g_qrelfw_pretty_printing_mutex.heldByCurrentThread();
}

}  // namespace QrelFirewall
