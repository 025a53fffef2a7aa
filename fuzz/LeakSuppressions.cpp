// LeakSanitizer's suppressions for the fuzz targets, which run without the tests' suppressions
// file; tests/lsan.supp holds the same entry and says where it was seen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

// A suppressed leak is not worth a report after every input.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
