# Codec load fixtures: text messages encoded by protoc at build time, so the
# loaders are fed bytes the library did not write.  A fixture is named
# <MessageType>.<case>.txtpb.  The tests also run protoc --decode_raw on what
# the savers wrote.
find_package(Protobuf REQUIRED)
set(QREL_CODEC_FIXTURE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/qrelfwlib/codec/fixtures)
set(QREL_CODEC_FIXTURE_BIN ${CMAKE_CURRENT_BINARY_DIR}/codec_fixtures)
file(GLOB QREL_CODEC_FIXTURES CONFIGURE_DEPENDS ${QREL_CODEC_FIXTURE_SRC}/*.txtpb)
set(encoded)
foreach(fixture ${QREL_CODEC_FIXTURES})
  get_filename_component(name ${fixture} NAME_WLE)
  string(REGEX REPLACE "\\..*$" "" message ${name})
  set(bin ${QREL_CODEC_FIXTURE_BIN}/${name}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QREL_CODEC_FIXTURE_BIN}
    COMMAND sh -c "\"$1\" --proto_path=\"$2\" --encode=tarn.$3 \"$4\" < \"$5\" > \"$6\""
      encode $<TARGET_FILE:protobuf::protoc> ${PROJECT_SOURCE_DIR} ${message}
      ${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto ${fixture} ${bin}
    DEPENDS ${fixture} ${PROJECT_SOURCE_DIR}/lib/qrelfwlib/tarn.proto
    COMMENT "Encoding codec fixture ${name}"
    VERBATIM)
  list(APPEND encoded ${bin})
endforeach()
add_custom_target(unit_codec_fixtures DEPENDS ${encoded})
if(TARGET unit_codec)
  add_dependencies(unit_codec unit_codec_fixtures)
  target_compile_definitions(unit_codec PRIVATE
    QREL_CODEC_FIXTURE_BIN="${QREL_CODEC_FIXTURE_BIN}"
    QREL_PROTOC="$<TARGET_FILE:protobuf::protoc>")
endif()
