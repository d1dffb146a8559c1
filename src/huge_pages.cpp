// The memory allocator's settings, read by the allocator itself when the program starts: large
// record lists and reply bodies are placed on transparent huge pages, which saves most of the page
// faults of decoding a large listing; small allocations are unaffected, so start-up does not change.
// One arena: the command line works on one thread anyway, and in `serve` the memory one handler
// thread frees after an export is reused by the next one instead of staying in the first thread's
// arena, so serve's memory stays flat across cold listings.
extern "C" {
// jemalloc's compiled-in options.
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:1";
}
