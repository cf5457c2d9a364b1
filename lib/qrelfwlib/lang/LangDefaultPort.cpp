#include "lang/LangDefaultPort.h"

#include <cstring>
#include <mutex>

#include "lang/LangParseContext.h"

namespace {

std::mutex gDefaultPortMutex;

pyx_port_t initialPort() {
  pyx_port_t port;
  QrelFirewall::ResetDefaultPort(&port);
  return port;
}

}  // namespace

pyx_port_t g_qrelfw_default_pyxport = initialPort();

namespace QrelFirewall {

void LangPublishDefaultPort(const pyx_port_t& port) {
  std::lock_guard<std::mutex> lock(gDefaultPortMutex);
  std::memcpy(g_qrelfw_default_pyxport.raw, port.raw, pyx_port_t::kSize);
}

pyx_port_t LangReadDefaultPort() {
  std::lock_guard<std::mutex> lock(gDefaultPortMutex);
  return g_qrelfw_default_pyxport;
}

}  // namespace QrelFirewall
