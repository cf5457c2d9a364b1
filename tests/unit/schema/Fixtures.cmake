# Text fixtures encoded by protoc at build time, and the raw decoding of those
# bytes, which the wire tests compare with hand-written goldens.
find_package(Protobuf REQUIRED)
set(QREL_SCHEMA_FIXTURE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/schema/fixtures)
set(QREL_SCHEMA_FIXTURE_BIN ${CMAKE_CURRENT_BINARY_DIR}/schema_fixtures)
file(GLOB QREL_SCHEMA_FIXTURES CONFIGURE_DEPENDS ${QREL_SCHEMA_FIXTURE_SRC}/*.txtpb)
set(QREL_SCHEMA_PROTO ${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto)
set(encoded)
foreach(fixture ${QREL_SCHEMA_FIXTURES})
  # The file name is the message type: ServiceProfileSet.txtpb.
  get_filename_component(message ${fixture} NAME_WE)
  set(bin ${QREL_SCHEMA_FIXTURE_BIN}/${message}.bin)
  set(raw ${QREL_SCHEMA_FIXTURE_BIN}/${message}.raw)
  add_custom_command(
    OUTPUT ${bin} ${raw}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QREL_SCHEMA_FIXTURE_BIN}
    COMMAND sh -c "\"$1\" --proto_path=\"$2\" --encode=tarn.$3 \"$4\" < \"$5\" > \"$6\" && \"$1\" --decode_raw < \"$6\" > \"$7\""
      encode $<TARGET_FILE:protobuf::protoc> ${PROJECT_SOURCE_DIR} ${message} ${QREL_SCHEMA_PROTO}
      ${fixture} ${bin} ${raw}
    DEPENDS ${fixture} ${QREL_SCHEMA_PROTO}
    COMMENT "Encoding schema fixture ${message}"
    VERBATIM)
  list(APPEND encoded ${bin} ${raw})
endforeach()
add_custom_target(unit_schema_fixtures DEPENDS ${encoded})
if(TARGET unit_schema)
  add_dependencies(unit_schema unit_schema_fixtures)
  target_compile_definitions(unit_schema PRIVATE
    QREL_SCHEMA_FIXTURE_SRC="${QREL_SCHEMA_FIXTURE_SRC}"
    QREL_SCHEMA_FIXTURE_BIN="${QREL_SCHEMA_FIXTURE_BIN}")
endif()
