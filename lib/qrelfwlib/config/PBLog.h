// Debug lines of the configuration objects (component "protobuf"): written,
// and formatted, only while the component's level is above `above`.
#pragma once

#include "support/QrelFWLog.h"

#define PB_DEBUG(above, format, ...)                                                              \
  do {                                                                                            \
    if (::QrelFirewall::LogLevel(::QrelFirewall::FW_LOG_PROTOBUF) > (above))                      \
      ::QrelFirewall::Log(LOG_DEBUG, "[DEBUG(%s)] " format,                                       \
                          ::QrelFirewall::LogName(::QrelFirewall::FW_LOG_PROTOBUF) __VA_OPT__(, ) \
                              __VA_ARGS__);                                                       \
  } while (0)
