// Cost of the save store's operations on a real file: one save, one batch of 100 keys, one load.
#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A store file in a fresh directory under /tmp, removed afterwards.
struct BenchDir
{
    BenchDir()
    {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/catjar-store-bench-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~BenchDir()
    {
        // With an error_code, remove_all reports a filesystem error instead of throwing; a throw
        // out of a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

void SaveInt(benchmark::State& state)
{
    // Declared before the store, so the store is destroyed first and the directory is removed
    // after it.
    BenchDir dir;
    platform::SaveStore store(dir.path + "/save.db");
    int value = 0;
    // Counts 1, 2, 3 and so on, so no save repeats the value already held under the key.
    for (auto _ : state)
        store.Save("Coin", ++value);
    // Outside the loop, so the checkpoint is not part of the measured time.
    store.Checkpoint(platform::CheckpointMode::Truncate);
}
BENCHMARK(SaveInt);

void SaveBatchOf100(benchmark::State& state)
{
    BenchDir dir;
    platform::SaveStore store(dir.path + "/save.db");
    // Built ahead of the loop to keep string formatting out of the timing.
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i)
        keys.push_back("RankPlayer" + std::to_string(i));
    int value = 0;
    for (auto _ : state)
    {
        ++value;
        store.Batch(
            [&]
            {
                for (const std::string& key : keys)
                    store.Save(key, value);
            });
    }
    // Ten iterations count as 1000 items, which makes the reported rate one per key and not per
    // batch.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(SaveBatchOf100);

void LoadInt(benchmark::State& state)
{
    BenchDir dir;
    platform::SaveStore store(dir.path + "/save.db");
    for (int i = 0; i < 1000; ++i)
        store.Save("key" + std::to_string(i), i);
    // One of key0 to key999, so the load finds 500 and does not fall back to the default 0.
    const std::string key = "key500";
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Load(key, 0));
}
BENCHMARK(LoadInt);

void LoadString(benchmark::State& state)
{
    BenchDir dir;
    platform::SaveStore store(dir.path + "/save.db");
    store.Save("RemoteVariable_name", std::string(64, 'v'));
    const std::string key = "RemoteVariable_name";
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Load(key, std::string()));
}
BENCHMARK(LoadString);

void SettingsFlushOfOne(benchmark::State& state)
{
    BenchDir dir;
    platform::SettingsStore settings(dir.path + "/settings.db");
    int value = 0;
    for (auto _ : state)
    {
        // The value changes before every flush, so each timed pair covers one changed key.
        settings.SetInt("RateManager_IsRated", ++value);
        settings.Flush();
    }
}
BENCHMARK(SettingsFlushOfOne);

} // namespace

BENCHMARK_MAIN();
