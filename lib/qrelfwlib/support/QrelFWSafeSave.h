// Saving configuration files so that a crash never leaves a partial file.
#pragma once

#include <cstdio>

namespace QrelFirewall {

struct SafeSaveSteps;

typedef int UtilStatus_t;
inline constexpr UtilStatus_t UTIL_STATUS_SUCCESS = 1;
// Writes object to output: a std::fstream* (file form) or std::string* (string form).
typedef UtilStatus_t (*util_serialize_callback_t)(void* object, void* output);

// Writes the new content to a working file beside path, then puts it in
// path's place and keeps what stood there as path + ".old".  path is
// replaced only by a complete new version; false on any failure, which
// leaves path and path.old as they were and no working file behind.
bool SafeSaveConfigFile(const char* path, void* object, util_serialize_callback_t callback);
// The same, made of the steps given (see QrelFWSafeSaveSteps.h).
bool SafeSaveConfigFileWith(const SafeSaveSteps& steps, const char* path, void* object,
                            util_serialize_callback_t callback);
// The callback fills a string, which is written whole to stream and
// flushed: false, logged, when the bytes did not all reach its file.
bool SerializeToFilePointer(FILE* stream, void* object, util_serialize_callback_t callback);

}  // namespace QrelFirewall
