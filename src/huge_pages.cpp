// The memory allocator's settings, read by the allocator itself when the program starts: large
// record lists and reply bodies are placed on transparent huge pages, which saves most of the page
// faults of decoding a large listing; small allocations are unaffected, so start-up does not change.
extern "C" {
// jemalloc's compiled-in options.
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
