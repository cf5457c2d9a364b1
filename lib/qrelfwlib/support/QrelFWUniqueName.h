// Names for the files a save makes beside its target.  Each is unique to the
// save and cannot be guessed, and is made only where nothing exists yet, so
// no one can prepare a link or a file under it, and saves running at the
// same time never share one.
#pragma once

#include <string>

namespace QrelFirewall {

// Creates a new empty file of mode 0600 named prefix + a random suffix and
// returns its descriptor (write only), or -1 with errno set; name is the
// last name tried.
int CreateUniqueFile(const std::string& prefix, std::string& name);
// Gives the file at path (a symbolic link there is followed) a second name,
// prefix + a random suffix; false with errno set when no link can be made.
bool LinkUnique(const char* path, const std::string& prefix, std::string& name);

}  // namespace QrelFirewall
