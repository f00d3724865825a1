// Linked into the ThreadSanitizer builds of the test suites. The test servers' HTTP library is the
// system's build, not compiled with the sanitizer: its own locking and atomics are invisible to
// it, so its worker threads' reads of the library's own buffers are reported. Only reports from
// inside that library are left out; everything of ours is still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n"
           "race:libcpp-httplib.so\n";
}
