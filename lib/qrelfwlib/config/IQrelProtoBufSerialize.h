// What the safe file writer can save: the file form into an open stream, or
// the plain message bytes into a string.
#pragma once

#include <fstream>
#include <string>

#include "support/QrelFWSafeSave.h"

namespace QrelFirewall {

class IQrelProtoBufSerialize {
 public:
  virtual ~IQrelProtoBufSerialize() = default;
  virtual UtilStatus_t serialize(std::fstream* output) const = 0;
  virtual UtilStatus_t serialize(std::string* output) const = 0;
};

// The writer's callbacks: object is an IQrelProtoBufSerialize*, output a
// std::fstream* or a std::string*.  Null arguments fail (0).
UtilStatus_t ProtoBufSerializeFileCallback(void* object, void* output);
UtilStatus_t ProtoBufSerializeStringCallback(void* object, void* output);

// Saves the object's file form through the safe writer: 0, logging the
// path, or 5.
int SaveProtoBufObject(const char* path, IQrelProtoBufSerialize* object);

}  // namespace QrelFirewall
