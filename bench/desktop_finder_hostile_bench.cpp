// The Finder service after hostile requests: 10,000 of ten kinds (30,000 more with --large),
// each on a connection of its own, sent to the headless desktop. Counters: its resident size
// before and after, its peak, and whether it still answers an ordinary request.
#include <poll.h>

#include "bench/finder_service_load.h"

namespace {

using namespace bench;

// The ten kinds of hostile request, as bytes on a connection of their own.
std::vector<std::vector<uint8_t>> HostileKinds(pid_t finder) {
  std::vector<std::vector<uint8_t>> kinds;
  // An FSSpec whose name-length byte is 255.
  kinds.push_back(Message(Reveal(finder, DiskItem("Doc", 255))));
  // 256 item hints of 4,000-byte paths that lead nowhere.
  {
    AppleEvent event = Reveal(finder, DiskItem("Doc", 3));
    std::string hints;
    for (int i = 0; i < 256; ++i) {
      hints += std::to_string(kVantorelRootVRefNum) + " " + std::to_string(1000 + i) + " /" +
               std::string(4000, static_cast<char>('a' + i % 26)) + "\n";
    }
    AEPutAttributePtr(&event, 'fsph', typeUTF8Text, hints.data(), static_cast<Size>(hints.size()));
    kinds.push_back(Message(event));
  }
  // 256 hints of real folders under IDs that are not theirs.
  {
    AppleEvent event = Reveal(finder, DiskItem("Doc", 3));
    std::string hints;
    for (int i = 0; i < 256; ++i) {
      hints += std::to_string(kVantorelRootVRefNum) + " " + std::to_string(5000 + i) + " " +
               (i % 2 ? "/usr" : "/tmp") + "\n";
    }
    AEPutAttributePtr(&event, 'fsph', typeUTF8Text, hints.data(), static_cast<Size>(hints.size()));
    kinds.push_back(Message(event));
  }
  // A list of 5,000 items.
  {
    AppleEvent event = Request(finder, kAEMiscStandards, kAEMakeObjectsVisible);
    AEDescList list;
    AECreateList(nullptr, 0, false, &list);
    FSSpec doc = DiskItem("Doc", 3);
    for (int i = 0; i < 5000; ++i) AEPutPtr(&list, 0, typeFSS, &doc, sizeof doc);
    AEPutParamDesc(&event, keyDirectObject, &list);
    AEDisposeDesc(&list);
    kinds.push_back(Message(event));
  }
  // An event nobody handles, and an open using an application that is not one.
  kinds.push_back(Message(Request(finder, 'zzzz', 'zzzz')));
  {
    AppleEvent event = Request(finder, kCoreEventClass, kAEOpenDocuments);
    FSSpec doc = DiskItem("Doc", 3), app = DiskItem("Gone", 200);
    AEPutParamPtr(&event, keyDirectObject, typeFSS, &doc, sizeof doc);
    AEPutParamPtr(&event, keyAEUsing, typeFSS, &app, sizeof app);
    kinds.push_back(Message(event));
  }
  // Nesting 40 lists deep.
  {
    std::vector<uint8_t> body = {'V', 'A', 'E', 'D', 0, 1, 0, 0};
    PutU32(body, 'aevt');
    PutU32(body, 0);
    PutU32(body, 1);
    PutU32(body, keyDirectObject);
    for (int i = 0; i < 40; ++i) {
      PutU32(body, typeAEList);
      PutU32(body, 1);
      PutU32(body, 0);
    }
    PutU32(body, typeNull);
    PutU32(body, 0);
    std::vector<uint8_t> message;
    PutU32(message, static_cast<uint32_t>(body.size()));
    message.insert(message.end(), body.begin(), body.end());
    kinds.push_back(message);
  }
  // A length beyond any message, a megabyte of bytes that are no event, and 8 MiB of a 16 MiB
  // message before the sender leaves.
  kinds.push_back({0xFF, 0xFF, 0xFF, 0xFF, 'V', 'A', 'E', 'D'});
  {
    std::vector<uint8_t> junk;
    PutU32(junk, 1 << 20);
    junk.resize(4 + (1 << 20), 0xA5);
    kinds.push_back(junk);
  }
  {
    std::vector<uint8_t> half;
    PutU32(half, 16 << 20);
    half.resize(4 + (8 << 20), 0x5A);
    kinds.push_back(half);
  }
  return kinds;
}

// Sends the bytes on a connection of their own and waits until the service is done with it.
void SendHostile(const Service& service, const std::vector<uint8_t>& bytes) {
  int fd = service.Connect(false);
  if (fd < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  close(fd);
}

void HostileRequests(benchmark::State& state) {
  const auto kRequests = static_cast<int>(state.range(0));
  Service service;
  AskToReveal(service.pid());
  double before = service.Memory("VmRSS"), after = 0, peak = 0, answers = 0;
  std::vector<std::vector<uint8_t>> kinds = HostileKinds(service.pid());
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) SendHostile(service, kinds[i % kinds.size()]);
    answers = AskToReveal(service.pid()).first ? 1 : 0;
    after = service.Memory("VmRSS");
    peak = service.Memory("VmHWM");
  }
  state.counters["requests"] = kRequests;
  state.counters["rss_before_mib"] = before;
  state.counters["rss_after_mib"] = after;
  state.counters["peak_mib"] = peak;
  state.counters["still_answers"] = answers;
}

void RegisterAll() {
  // With --large, three times as many too: what the service holds must not grow with them.
  for (int64_t n : {int64_t{10000}, int64_t{30000}}) {
    if (n > 10000 && !gLarge) break;
    benchmark::RegisterBenchmark("HostileRequests", HostileRequests)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
