// Shared pieces of the trie tests: operation tables, fake items, dump text.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trie/QrelTrie.h"
#include "trie/QrelTrieQueue.h"

namespace QrelFirewall::testing {

inline TrieOps_t bitQueueOps() {
  return BitTrieQueueOps();
}

inline TrieOps_t strQueueOps() {
  return StrTrieQueueOps();
}

// Items are never dereferenced: small numbers stand for them.
inline const void* item(uintptr_t n) {
  return reinterpret_cast<const void*>(n);
}

inline uint32_t ipv4(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address.s_addr;
}

inline std::string dumpText(const Trie_t* trie) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  TrieDump(trie, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace QrelFirewall::testing
