// Runs a fuzz entry point over every file of the corpus folders (or files) given on the command
// line, so that the inputs the fuzzers found stay regression tests. Each input must end without
// a crash; a sanitizer build reports memory errors and undefined behaviour. Without sanitizers the
// address space is capped, so that a hostile input that makes a reader build gigabytes fails.
//
// With "--mutate N [--seed S]" it instead runs N inputs made by changing the corpus inputs at
// random (bit flips, byte changes, insertions, deletions, copies and splices of two inputs). Each
// is written to "fuzz-last-input" in the current folder before it runs, so that after a crash
// that file holds the input to keep in the corpus.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The address space a replay may take when no sanitizer reserves its own shadow memory.
constexpr rlim_t kMaxAddressSpace = 1024ULL << 20;

std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Changes `bytes` by one to four random edits; `other` is a second corpus input to splice from.
void Mutate(std::string& bytes, const std::string& other, std::mt19937_64& random) {
  const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
    const std::size_t at = below(bytes.size() + 1);
    const std::size_t length = 1 + below(std::min<std::size_t>(16, bytes.size() - at + 1));
    switch (below(6)) {
      case 0:  // flip a bit
        if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
        break;
      case 1:  // set a byte, often to one that readers treat specially
        if (at < bytes.size()) {
          static constexpr char kSpecialBytes[] = "\0\n\r\"',;:<>&{}[]-#\\\xff\xc3";
          static constexpr std::string_view kSpecial(kSpecialBytes, sizeof kSpecialBytes - 1);
          bytes[at] = below(2) == 0 ? kSpecial[below(kSpecial.size())] : static_cast<char>(random());
        }
        break;
      case 2:  // insert random bytes
        for (std::size_t i = 0; i < length; ++i) bytes.insert(bytes.begin() + at, static_cast<char>(random()));
        break;
      case 3:  // delete a range
        bytes.erase(at, length);
        break;
      case 4:  // copy a range of the input elsewhere
        if (at < bytes.size()) bytes.insert(below(bytes.size() + 1), bytes.substr(at, length));
        break;
      default:  // splice in a piece of the other input
        if (!other.empty()) {
          const std::size_t from = below(other.size());
          bytes.insert(at, other.substr(from, 1 + below(std::min<std::size_t>(64, other.size() - from))));
        }
    }
  }
}

// Runs `count` mutations of the corpus inputs; each is kept in "fuzz-last-input" while it runs.
void MutateCorpus(const std::vector<std::string>& corpus, unsigned long count, unsigned long seed) {
  std::mt19937_64 random(seed);
  std::fprintf(stderr, "mutating %zu inputs %lu times with seed %lu\n", corpus.size(), count, seed);
  for (unsigned long i = 0; i < count; ++i) {
    std::string bytes = corpus[random() % corpus.size()];
    Mutate(bytes, corpus[random() % corpus.size()], random);
    std::ofstream("fuzz-last-input", std::ios::binary | std::ios::trunc) << bytes;
    Run(bytes);
  }
  std::fprintf(stderr, "ran %lu mutated inputs\n", count);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef DZ_FUZZ_SANITIZED
  const rlimit limit{kMaxAddressSpace, kMaxAddressSpace};
  setrlimit(RLIMIT_AS, &limit);
#endif
  unsigned long mutations = 0, seed = std::random_device{}();
  int first = 1;
  for (; first + 1 < argc; first += 2) {
    const std::string_view option = argv[first];
    if (option == "--mutate") {
      mutations = std::strtoul(argv[first + 1], nullptr, 10);
    } else if (option == "--seed") {
      seed = std::strtoul(argv[first + 1], nullptr, 10);
    } else {
      break;
    }
  }
  const std::vector<std::filesystem::path> inputs = Inputs(argc - first + 1, argv + first - 1);
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s [--mutate N [--seed S]] <corpus folder or file>...\n", argv[0]);
    return 2;
  }
  if (mutations > 0) {
    std::vector<std::string> corpus;
    for (const auto& path : inputs) corpus.push_back(ReadFile(path));
    MutateCorpus(corpus, mutations, seed);
    return 0;
  }
  for (const auto& path : inputs) {
    const std::string bytes = ReadFile(path);
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    Run(bytes);
  }
  std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return 0;
}
