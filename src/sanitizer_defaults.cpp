// Defaults of the sanitizer build only. Qt WebEngine's Chromium (a system
// library, loaded with the Browser tab's web view) frees some objects with a
// size other than the one it allocated them with; AddressSanitizer would stop
// the program there, so that one check is off. ASAN_OPTIONS still overrides.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
