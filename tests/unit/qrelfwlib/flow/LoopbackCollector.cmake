# The independent decoder of the IPFIX loopback check: a python3-ipfix
# script run with the system's /usr/bin/python3.
if(TARGET unit_flow)
  target_compile_definitions(unit_flow PRIVATE
    QREL_IPFIX_COLLECTOR_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/qrelfwlib/flow/ipfix_loopback_collector.py")
endif()
