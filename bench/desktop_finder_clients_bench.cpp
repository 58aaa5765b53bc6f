// Load on the Finder service: 200 clients, each a process of its own, ask the headless desktop
// at the same moment to reveal an item and wait for the answer, while 100 silent connections
// (opened again whenever the service closes one) and a client that floods requests and never
// reads its replies stay connected. Counters: clients answered, median and slowest answer.
#include <poll.h>

#include <atomic>

#include "bench/finder_service_load.h"

namespace {

using namespace bench;

// 100 silent connections, each opened again once the service closes it, and one that floods
// requests without ever reading: kept up until `stop`.
void HoldHostileConnections(const Service& service, const std::atomic<bool>& stop) {
  std::vector<int> silent;
  for (int i = 0; i < 100; ++i) silent.push_back(service.Connect(true));
  std::vector<uint8_t> one = Message(Reveal(service.pid(), DiskItem("Doc", 3)));
  int flooder = service.Connect(true);
  size_t sent = 0;
  while (!stop) {
    for (int& fd : silent) {
      pollfd p{fd, 0, 0};
      if (fd < 0 || (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP))) {
        if (fd >= 0) close(fd);
        fd = service.Connect(true);
      }
    }
    ssize_t n =
        flooder < 0 ? -1 : send(flooder, one.data() + sent, one.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent = (sent + static_cast<size_t>(n)) % one.size();
    } else if (n < 0 && errno != EAGAIN) {
      if (flooder >= 0) close(flooder);
      flooder = service.Connect(true);
      sent = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int fd : silent) close(fd);
  close(flooder);
}

void ConcurrentClients(benchmark::State& state) {
  constexpr int kClients = 200;
  Service service;
  double answered = 0, median = 0, slowest = 0;
  for (auto _ : state) {
    // The clients are forked first, before any thread runs, and wait for the signal to start.
    int start[2], results[2];
    if (pipe(start) != 0 || pipe(results) != 0) return state.SkipWithError("no pipes");
    std::vector<pid_t> clients;
    for (int i = 0; i < kClients; ++i) {
      pid_t child = fork();
      if (child == 0) {
        close(start[1]);
        char go;
        (void)!read(start[0], &go, 1);
        auto [ok, ms] = AskToReveal(service.pid());
        float result[2] = {ok ? 1.0f : 0.0f, static_cast<float>(ms)};
        (void)!write(results[1], result, sizeof result);
        _exit(0);
      }
      clients.push_back(child);
    }
    close(start[0]);
    close(results[1]);
    std::atomic<bool> stop = false;
    std::thread hostile(HoldHostileConnections, std::cref(service), std::cref(stop));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    close(start[1]);  // all clients at once
    std::vector<double> times;
    float result[2];
    while (read(results[0], result, sizeof result) == sizeof result) {
      answered += result[0];
      times.push_back(result[1]);
    }
    close(results[0]);
    for (pid_t child : clients) waitpid(child, nullptr, 0);
    stop = true;
    hostile.join();
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      median = times[times.size() / 2];
      slowest = times.back();
    }
  }
  state.counters["clients"] = kClients;
  state.counters["answered"] = answered;
  state.counters["median_ms"] = median;
  state.counters["slowest_ms"] = slowest;
}

void RegisterAll() {
  benchmark::RegisterBenchmark("ConcurrentClients", ConcurrentClients)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

VANTOREL_BENCHMARK_MAIN(RegisterAll)
