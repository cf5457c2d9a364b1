// Saving configuration files so that a crash never leaves a partial file.
#pragma once

#include <cstdio>

namespace QrelFirewall {

typedef int UtilStatus_t;
inline constexpr UtilStatus_t UTIL_STATUS_SUCCESS = 1;
// Writes object to output: a std::fstream* (file form) or std::string* (string form).
typedef UtilStatus_t (*util_serialize_callback_t)(void* object, void* output);

// Writes a temporary file path + ".tmp." + a unique suffix, keeps the
// previous file as path + ".old", then renames the temporary file over path.
// path is replaced only by a complete new version; false on any failure,
// which leaves no temporary file behind.
bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback);
// The callback fills a string, which is written whole to stream.
bool SerializeToFilePointer(FILE* stream, void* object, util_serialize_callback_t callback);

}  // namespace QrelFirewall
