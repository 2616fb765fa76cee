// The sanitizers' options, built into every program of a sanitizer or fuzz build (the top-level
// CMakeLists.txt adds this file to each executable), so that ctest, the test scripts, the fuzz runs
// and a program started by hand all run with the same ones. ASAN_OPTIONS and UBSAN_OPTIONS still
// add to them or override them.
//
// intercept_tls_get_addr=0: the runtime shipped with GCC 12 takes a dynamic TLS block of a library
// loaded at run time (the software GL driver) for an older glibc layout and reads outside it, which
// now and then crashes the leak checker's tracer at a test's exit ("Tracer caught signal 11"). The
// runtime's own way around it is not to intercept __tls_get_addr.
//
// Not intercepting it, the leak checker no longer looks into dynamic TLS blocks, where the software
// GL driver's rendering threads keep what they allocated: those blocks would be reported as leaked,
// so leaks allocated inside the GL driver are not reported.
//
// dlclose unloads nothing: ending GLFW (at the close of the editor, of a test's window or of a child
// program) closes the GL driver, and what the driver still holds would then be reported as leaked
// from an unknown module, which no suppression can name. Which of its allocations the driver keeps
// until then differs from machine to machine. Kept loaded, the driver is still a known module when
// the leak check runs at exit, and the suppression below covers it. The top-level CMakeLists.txt
// exports this dlclose from each program, so that libraries loaded at run time (the GL vendor
// library, the driver) bind to it as well. Every program, the editor included, runs with the leak
// check.

#define ZV_SANITIZER_EXPORT extern "C" __attribute__((visibility("default"), used))

ZV_SANITIZER_EXPORT const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0";
}

ZV_SANITIZER_EXPORT const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

ZV_SANITIZER_EXPORT int dlclose(void*)
{
    return 0;
}

ZV_SANITIZER_EXPORT const char* __lsan_default_suppressions()
{
    return "leak:*_dri.so\n";
}
