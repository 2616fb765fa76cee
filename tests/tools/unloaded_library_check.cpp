// Loads a library at run time that keeps a block in its own data, as the GL driver keeps its state,
// and closes it again, as ending GLFW closes the driver:
//     zv_unloaded_library_check LIBRARY
// In a sanitizer build the leak check runs at exit. The library's name ends in "_dri.so", the
// driver's own suppression: the check passes only while the library is still a module the leak
// checker can name by then. Exits 0, or 2 when the library cannot be loaded.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zv_unloaded_library_check LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using hold_fn = void (*)();
    const auto hold = reinterpret_cast<hold_fn>(dlsym(library, "zv_hold_state"));
    if (hold == nullptr)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    hold();
    dlclose(library);
    return 0;
}
