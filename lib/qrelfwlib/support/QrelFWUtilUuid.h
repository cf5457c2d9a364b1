// UUIDs, vNIC ids and switch ports as text.
//
// Parsers (string2<thing>) return true when the text starts with the thing:
// they read the longest form they know and look no further, and their number
// readers skip blanks, take a sign and a "0x"; the ids of stored files are
// read with them.  The *whole forms read the same way but take only a text
// written as the thing, blanks around it aside: a canonical uuid of exactly
// 8-4-4-4-12 hex digits, a spaced one of sixteen groups of one or two hex
// digits (blanks between them and after its '-'), an index of one to three
// decimal digits (blanks before it).  Printers (<thing>2string)
// write into a caller's buffer of a given size, never past it, always
// terminate it, and return whether the whole text fit.
#pragma once

#include <cstdint>
#include <string>

#include "qrelfw/FWFlowExclusionText.h"
#include "qrelfw/FWVnicId.h"

struct pyx_port_t;

namespace QrelFirewall {

// The parsers behind the public string2vnicorvm and string2vnicorvmwhole.
bool ParseVnicOrVm(const char* text, uint8_t uuid[16], int* index, int* hasIndex);
bool ParseVnicOrVmWhole(const char* text, uint8_t uuid[16], int* index, int* hasIndex);
// Spaced form "xx xx xx xx xx xx xx xx-xx xx xx xx xx xx xx xx".
bool string2uuid(uint8_t uuid[16], const char* text);
// Canonical form 8-4-4-4-12.
bool string2canonicaluuid(uint8_t uuid[16], const char* text);
// Canonical + ".nnn", spaced + ":nnn" or spaced + ".nnn".
bool string2vnicid(uint8_t uuid[16], int* index, const char* text);
bool string2uuidwhole(uint8_t uuid[16], const char* text);
bool string2vnicidwhole(uint8_t uuid[16], int* index, const char* text);
// What pyxport2string writes, quotes aside: a vNIC id's forms with a switch
// port's number in place of the index, one to eight digits up to 16777215.
bool string2pyxportwhole(uint8_t uuid[16], uint32_t* port, const char* text);
bool uuid2string(const uint8_t uuid[16], char* buffer, uint32_t size);
bool uuid2canonicalstring(const uint8_t uuid[16], char* buffer, uint32_t size);
bool vnicid2string(const uint8_t uuid[16], int index, char* buffer, uint32_t size);
bool uuidstring2vnicidstring(const char* spacedUuid, int index, char* buffer, uint32_t size);
// Kernel address-set ids are at most 35 characters; longer container ids of
// vNICs are shortened to 32 hex digits, a kind letter and a two-digit index.
bool containerid2addrsetid(const std::string& id, char out[36]);

// "\"id:index\"".
bool pyxport2string(const pyx_port_t* port, char* buffer, uint32_t size);
// Canonical uuid + ".nnn"; an id that is not a spaced uuid throws.
bool vnicport2string(const pyx_port_t* port, char* buffer, uint32_t size);

}  // namespace QrelFirewall
