// Reading a 64 MiB file in 4096-byte reads: plain fread, a file source, a
// handle source, and a memory source over the same bytes. After the runs
// the median throughput of each is printed with its ratio to fread.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/io/cpxio.h"

namespace {

// Measures sequential reading of one temporary file through four readers, each opened and closed
// anew in every iteration. main makes the file and an equal copy in memory first, since the
// benchmarks take both from globals, then runs them with a reporter that keeps the median rates.
// One more benchmark times fread and the file source in turn within an iteration and yields only
// their ratio. After the runs main deletes the file and prints the rates relative to fread.
constexpr size_t kFileSize = 64u << 20;
constexpr uint32_t kChunk = 4096;

std::string g_path;
std::vector<uint8_t> g_bytes;

bool MakeFile() {
    // mkstemp writes the chosen name over the X's, so this must be a writable array, and g_path
    // can be set only after the call.
    char pattern[] = "/tmp/px6_io_bench_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) return false;
    g_bytes.resize(kFileSize);
    // The cast keeps bits 24 to 31 of the product: i = 1 gives 0x9E, and i = 2 gives 0x13C, stored
    // as 0x3C.
    for (size_t i = 0; i < kFileSize; ++i) g_bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An error
    // leaves done short, which makes the function return false.
    while (done < kFileSize) {
        ssize_t w = write(fd, g_bytes.data() + done, kFileSize - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    close(fd);
    g_path = pattern;
    return done == kFileSize;
}

void BM_Fread(benchmark::State& state) {
    std::vector<uint8_t> buf(kChunk);
    for (auto _ : state) {
        FILE* f = fopen(g_path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = fread(buf.data(), 1, kChunk, f)) > 0) total += n;
        fclose(f);
        benchmark::DoNotOptimize(total);
    }
    // This call produces the bytes_per_second counter that RatioReporter looks up; a benchmark
    // without it gets no line in the final table.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_FileSource(benchmark::State& state) {
    std::vector<uint8_t> buf(kChunk);
    for (auto _ : state) {
        CPXIO_File src;
        src.OpenSource(g_path.c_str());
        CPXIO& io = src;  // through the virtual interface, as codecs call it
        size_t total = 0;
        uint32_t n;
        while ((n = io.Read(buf.data(), kChunk)) > 0) total += n;
        io.Close();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_HandleSource(benchmark::State& state) {
    std::vector<uint8_t> buf(kChunk);
    for (auto _ : state) {
        HANDLE h = CreateFileA(g_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        CPXIO_UserHandle src;
        src.OpenSource(h);
        CPXIO& io = src;
        size_t total = 0;
        uint32_t n;
        while ((n = io.Read(buf.data(), kChunk)) > 0) total += n;
        // The source is closed before the handle it reads from, so it is not left open on a closed
        // handle.
        io.Close();
        CloseHandle(h);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_MemorySource(benchmark::State& state) {
    std::vector<uint8_t> buf(kChunk);
    for (auto _ : state) {
        CPXIO_Memory src;
        // The size parameter is 32 bits wide; 64 MiB fits. g_bytes is not resized after MakeFile,
        // so the pointer holds for the whole run.
        src.OpenSource(g_bytes.data(), static_cast<uint32_t>(kFileSize));
        CPXIO& io = src;
        size_t total = 0;
        uint32_t n;
        while ((n = io.Read(buf.data(), kChunk)) > 0) total += n;
        io.Close();
        benchmark::DoNotOptimize(total);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// One fread pass and one file-source pass per iteration, in alternating
// order, timed apart: both see the same load, so their ratio is steady on a
// shared machine.
size_t FreadPass(std::vector<uint8_t>& buf) {
    FILE* f = fopen(g_path.c_str(), "rb");
    size_t total = 0, n;
    while ((n = fread(buf.data(), 1, kChunk, f)) > 0) total += n;
    fclose(f);
    return total;
}

size_t SourcePass(std::vector<uint8_t>& buf) {
    CPXIO_File src;
    src.OpenSource(g_path.c_str());
    CPXIO& io = src;
    size_t total = 0;
    uint32_t n;
    while ((n = io.Read(buf.data(), kChunk)) > 0) total += n;
    io.Close();
    return total;
}

void BM_FileSourceVsFread(benchmark::State& state) {
    std::vector<uint8_t> buf(kChunk);
    double freadSeconds = 0, sourceSeconds = 0;
    bool sourceFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            // With sourceFirst false, k = 0 gives true == false, so fread goes first and the
            // source second; with it true the order is reversed. Flipping it after each iteration
            // shares out any gain from going second.
            bool source = (k == 0) == sourceFirst;
            auto t0 = std::chrono::steady_clock::now();
            size_t total = source ? SourcePass(buf) : FreadPass(buf);
            double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            (source ? sourceSeconds : freadSeconds) += dt;
            benchmark::DoNotOptimize(total);
        }
        sourceFirst = !sourceFirst;
    }
    // Both passes read the same bytes, so the inverse ratio of times is the ratio of throughputs:
    // 0.030 s for fread and 0.024 s for the source give 1.25, the source being faster. The test
    // avoids a division by zero.
    state.counters["ratio"] = sourceSeconds > 0 ? freadSeconds / sourceSeconds : 0;
}

// ReportAggregatesOnly drops the single repetitions from the report but keeps the median, the one
// aggregate the reporter below picks out.
BENCHMARK(BM_FileSourceVsFread)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Fread)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_FileSource)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_HandleSource)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemorySource)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the throughput of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Passes the runs to the base class first, so the usual console table still appears, then
    // picks out the medians.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions: the machine may be shared.
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            auto it = r.counters.find("bytes_per_second");
            // function_name leaves out suffixes such as the minimum time, so the key is the plain
            // name, for example BM_Fread, which main searches for.
            if (it != r.counters.end()) rates[r.run_name.function_name] = it->second.value;
            auto ratio = r.counters.find("ratio");
            if (ratio != r.counters.end()) pairedRatio = ratio->second.value;
        }
    }
    std::map<std::string, double> rates;
    // Stays 0 if BM_FileSourceVsFread did not run, for instance because a filter left it out.
    double pairedRatio = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the four readers are interleaved, so that a change in
    // the machine's load does not fall on one of them only.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name and before the user's own arguments, so the same flag
    // given on the command line is parsed later and wins.
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!MakeFile()) {
        fprintf(stderr, "cannot make the test file\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    unlink(g_path.c_str());
    double base = 0;
    for (const auto& [name, rate] : reporter.rates) {
        // rfind with position 0 tests for a prefix; of the names registered here only BM_Fread
        // matches.
        if (name.rfind("BM_Fread", 0) == 0) base = rate;
    }
    // Without a fread run there is nothing to divide by, so the table is left out.
    if (base > 0) {
        for (const auto& [name, rate] : reporter.rates) {
            printf("%-18s %9.1f MB/s  ratio to fread %.3f\n", name.c_str(), rate / 1e6, rate / base);
        }
    }
    printf("file source / fread, timed in alternation: %.3f\n", reporter.pairedRatio);
    benchmark::Shutdown();
    return 0;
}
