/*
 * Keeps one process-wide default port designator and guards its two accessors with a mutex.
 */
#include "lang/LangDefaultPort.h"

#include <cstring>
#include <mutex>

#include "lang/LangCarriedState.h"

namespace {

std::mutex gDefaultPortMutex;

}  // namespace

pyx_port_t g_qrelfw_default_pyxport = QrelFirewall::LangCarriedState::starting().defaultPort;

namespace QrelFirewall {

void LangPublishDefaultPort(const pyx_port_t& port) {
  std::lock_guard<std::mutex> lock(gDefaultPortMutex);
  std::memcpy(g_qrelfw_default_pyxport.raw, port.raw, pyx_port_t::kSize);
}

pyx_port_t LangReadDefaultPort() {
  std::lock_guard<std::mutex> lock(gDefaultPortMutex);
  // The returned copy is made before the lock is released, so it cannot mix two published values.
  return g_qrelfw_default_pyxport;
}

}  // namespace QrelFirewall
