// Many threads expand right lists at once through the process-wide cache of expansions: they
// miss on the same keys together, store concurrently and then hit what others stored. Built with
// the thread sanitizer, which ends the run with an error on any data race.

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/rights.h"

namespace {

using Texts = std::vector<std::string>;
using IDSet = std::set<std::string>;

// The right lists the threads ask for; several come in two orders and share one cache entry.
std::vector<Texts> Lists() {
  std::vector<Texts> lists = {
      {"*:*"}, {"session:*"}, {"assignment*"}, {"task:read", "region:delete"}, {"region:delete", "task:read"}};
  const Texts rights = {"task:update", "client:sync", "debtor:*", "vqr3:read", "account:import"};
  for (const std::string& a : rights) {
    for (const std::string& b : rights) lists.push_back({a, b});
  }
  return lists;
}

IDSet IDs(const dz::model::AtomicRights& rights) {
  IDSet ids;
  for (const dz::model::Right& right : *rights) ids.insert(right.ID);
  return ids;
}

}  // namespace

int main() {
  const std::vector<Texts> lists = Lists();
  // The expected rights, stored under other keys: an unknown text adds nothing but changes the key.
  std::vector<IDSet> want;
  for (Texts list : lists) {
    list.push_back("unknown:reference");
    want.push_back(IDs(dz::model::GetAtomicRights(list)));
  }

  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        for (std::size_t n = 0; n < lists.size(); ++n) {
          const std::size_t i = (n + t) % lists.size();
          if (IDs(dz::model::GetAtomicRights(lists[i])) != want[i]) ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (want.front().size() != 189 || failures != 0) {
    std::fprintf(stderr, "wrong expansions: %d\n", failures.load());
    return 1;
  }
  return 0;
}
