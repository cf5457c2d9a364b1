// The trie's dump: breadth first, one line per level.
#include <vector>

#include "trie/QrelTrie.h"

namespace QrelFirewall {

// Walks the tree one level at a time, queueing each node's children in slot order before printing
// the node. rootData is not shown.
void TrieDump(const Trie_t* trie, FILE* out) {
  if (trie == nullptr || out == nullptr || trie->ops.string == nullptr) return;
  std::vector<const TrieNode_t*> level{trie->root};
  std::vector<const TrieNode_t*> next;
  // Room for the longest bit key, 128 characters, and its NUL.
  char text[129];
  while (!level.empty()) {
    next.clear();
    for (const TrieNode_t* node : level) {
      for (unsigned i = 0; i < node->branches; ++i)
        if (node->children()[i] != nullptr) next.push_back(node->children()[i]);
      if (trie->ops.string(&node->key, text, sizeof text) < 0) text[0] = '\0';
      std::fprintf(out, "%s ", text);
    }
    std::fputc('\n', out);
    level.swap(next);
  }
}

}  // namespace QrelFirewall
