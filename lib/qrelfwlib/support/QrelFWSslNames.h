// SSL/TLS version and cipher-suite names.  The two maps are the only state of
// the support utilities; library initialisation fills them, once, whatever
// threads initialise at the same time, and they are only read after that.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "qrelfw/FWTextUtil.h"

namespace QrelFirewall {

extern std::map<uint32_t, std::string> g_ssl_version_map;
extern std::map<uint32_t, std::string> g_cipher_spec_map;
void InitSslVersionNames();
void InitCipherSuiteNames();
const char* sslversion2string(uint32_t version);
const char* cipherspec2string(uint32_t code);
// The decoder behind the public sslinfo2string.
bool FormatSslInfo(const char* data, uint32_t length, char* out, uint32_t outSize);

}  // namespace QrelFirewall
