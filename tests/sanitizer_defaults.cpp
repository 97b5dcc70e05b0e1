// Defaults for the sanitizer build of the main test program (ignored in other builds).
//
// The tests load image plug-ins and unload them again. This toolchain's leak checker
// records the dynamic thread-local blocks of loaded libraries as it sees them and, at
// exit, reads a record left behind by an unloaded plug-in and crashes ("Tracer caught
// signal 11"), depending only on how the program happens to be laid out. Without that
// recording it never reads them; it can then only report more leaks, never hide one.
// ASAN_OPTIONS in the environment still override this.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
