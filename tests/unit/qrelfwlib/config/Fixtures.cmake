# Configuration-file fixtures: protobuf text encoded by protoc, then framed in
# every file form by python's zlib (file_forms.py), all at build time.  A
# fixture's name is <name>.<MessageType>.txtpb.
set(QREL_CONFIG_FIXTURE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/qrelfwlib/config)
set(QREL_CONFIG_FIXTURE_BIN ${CMAKE_CURRENT_BINARY_DIR}/config_fixtures)
file(GLOB QREL_CONFIG_FIXTURES CONFIGURE_DEPENDS ${QREL_CONFIG_FIXTURE_SRC}/fixtures/*.txtpb)
set(made)
foreach(fixture ${QREL_CONFIG_FIXTURES})
  get_filename_component(stem ${fixture} NAME_WLE)
  string(REPLACE "." ";" parts ${stem})
  list(GET parts 0 name)
  list(GET parts 1 message)
  set(bin ${QREL_CONFIG_FIXTURE_BIN}/${name}.bin)
  add_custom_command(
    OUTPUT ${bin} ${QREL_CONFIG_FIXTURE_BIN}/${name}/plain.dat
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QREL_CONFIG_FIXTURE_BIN}
    COMMAND sh -c "\"$1\" --proto_path=\"$2\" --encode=tarn.$3 \"$4\" < \"$5\" > \"$6\""
      encode $<TARGET_FILE:protobuf::protoc> ${PROJECT_SOURCE_DIR} ${message}
      ${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto ${fixture} ${bin}
    COMMAND python3 ${QREL_CONFIG_FIXTURE_SRC}/file_forms.py ${bin}
      ${QREL_CONFIG_FIXTURE_BIN}/${name}
    DEPENDS ${fixture} ${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto
      ${QREL_CONFIG_FIXTURE_SRC}/file_forms.py
    COMMENT "Encoding configuration fixture ${name}"
    VERBATIM)
  list(APPEND made ${bin})
endforeach()
add_custom_target(unit_config_fixtures DEPENDS ${made})
# The services' tests read and decode through the same helpers.
if(TARGET unit_services)
  target_sources(unit_services PRIVATE ${QREL_CONFIG_FIXTURE_SRC}/ConfigFixtures_testutil.cpp)
endif()
foreach(area unit_config unit_services)
  if(TARGET ${area})
    add_dependencies(${area} unit_config_fixtures)
    target_compile_definitions(${area} PRIVATE
      QREL_CONFIG_FIXTURE_SRC="${QREL_CONFIG_FIXTURE_SRC}"
      QREL_CONFIG_FIXTURE_BIN="${QREL_CONFIG_FIXTURE_BIN}"
      QREL_PROTO_FILE="${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto"
      QREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      QREL_PROTOC="$<TARGET_FILE:protobuf::protoc>")
  endif()
endforeach()
