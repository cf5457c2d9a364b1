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

// Installs function and context together, under the printers' lock.
void SetPrettyPrinting(fw_pretty_printing_t function, void* context);

}  // namespace QrelFirewall
