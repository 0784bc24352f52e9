// Counts the program's requests to the dynamic loader for the management library.
#pragma once

struct LibraryLoadCounter {
    static int loads();
    static int lastFlags();
};
