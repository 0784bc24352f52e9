// Checks of the management library's file made before the loader maps it: mapping a file shorter
// than its own headers describe ends the process with a bus error the first time a page past its
// end is touched, which may be inside the loader itself.
#pragma once

#include <string>

namespace LibraryFileCheck {

// The file the loader takes for a bare library name, when the search before the loader's cache
// finds it and nothing makes the loader's choice uncertain (a folder with capability
// subfolders, a file the loader might pass over); empty otherwise.
std::string fileBeforeLoaderCache(const char* name);

// The file the loader mapped for a handle dlopen returned; empty when it cannot tell.
std::string loadedFile(void* library);

// Why an ELF file of this machine is shorter than its program headers, segments and section
// headers describe; empty when it is whole, or when it is no such ELF file (the loader's own
// checks report those).
std::string truncation(const std::string& path);

}  // namespace LibraryFileCheck
