// Names for the files a save makes beside its target.  Each is unique to the
// save and cannot be guessed, and is made only where nothing exists yet, so
// no one can prepare a link or a file under it, and saves running at the
// same time never share one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace QrelFirewall {

// The random part that ends every working name.
inline constexpr size_t kUniqueSuffixLength = 16;

// Calls make with prefix + a random suffix until it succeeds or fails for
// another reason than the name being taken (EEXIST); name is the last name
// tried, errno tells why it failed.
bool MakeUniqueName(const std::string& prefix, std::string& name,
                    const std::function<bool(const std::string&)>& make);
// Creates a new empty file of mode 0600 at name in directory (a descriptor,
// or AT_FDCWD), never through a link already there; its descriptor (write
// only), or -1 with errno set.
int CreateNewFile(int directory, const char* name);
// Creates a new empty file of mode 0600 named prefix + a random suffix in
// directory (a descriptor, or AT_FDCWD) and returns its descriptor (write
// only), or -1 with errno set.
int CreateUniqueFile(int directory, const std::string& prefix, std::string& name);
// Removes a name a save made in directory (a descriptor, or AT_FDCWD).  A
// name it cannot remove (another user's file in a sticky directory, a
// directory no longer writable) is logged with its cause, as shownDirectory
// + name: nothing else would tell that it was left behind.
void RemoveMadeName(int directory, const std::string& name, const std::string& shownDirectory);
// The prefix of the working names made from a file's name: name + tag, with
// name shortened so that prefix and suffix fit within nameMax bytes.
std::string WorkingPrefix(const std::string& name, const std::string& tag, long nameMax);

}  // namespace QrelFirewall
