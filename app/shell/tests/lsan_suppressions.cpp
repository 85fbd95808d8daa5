// Fontconfig keeps a few allocations of its configuration until the process ends; the
// widget tests' application is never torn down, so the leak checker would report them.
// The sanitizer runtime looks the function up by name, so it must stay visible.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
