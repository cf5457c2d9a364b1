// Names printed for the enumerations of service-insertion messages.  Every
// table is bounded: a value without a name prints "none".
#pragma once

namespace QrelTarn {

const char* ImplementationTypeName(int value);
const char* TransportTypeName(int value);
const char* ActionTypeName(int value);
const char* RuleActionName(int value);
const char* DirectionName(int value);

}  // namespace QrelTarn
