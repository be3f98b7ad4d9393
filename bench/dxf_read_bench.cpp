// Reading speed of large DXF drawings, ASCII and binary, and the extents of the largest.
// The binary files hold the same drawing as the ASCII file of their size (the same
// entities, in fewer bytes), so that their times compare directly.
//
// ReadDXF/real/NMB reads ASCII drawings shaped as the ones users open most (blocks,
// tables, a large OBJECTS section, many small entities with MTEXTs and INSERTs: the
// generator's RealShaped mix) drawing after drawing, as the viewer does: the steady
// read. FirstReadDXF/real/NMB, run before every steady read, reads the same file once in
// a fresh process (this program started again with --first_read=PATH), where every page
// the read touches is new to the process; its time is the read's processor time in that
// process (manual time), its first_ratio the floor's time in this process (its buffer
// kept, timed just before each fresh process) against it, its first_floor_ratio that of
// the floor's own first pass in a fresh process (--first_floor=PATH, its buffer new too),
// its child_peak_rss_MB the fresh process's peak resident memory, and its
// child_read_faults the page faults the read took there (a count that the load of the
// machine does not move, where the times swing with it). The ratios, MBps and faults take
// the median of nine fresh processes and of the floor's times beside them: the floor is
// the fastest of its passes each time, and a fresh process or a floor slowed by other
// work on the machine would otherwise weigh on one side alone.
//
// The drawings come from the generator (bench/dxf_generator.h) and are written once,
// when a benchmark first needs them, into a temporary folder that is removed at the
// end. Each iteration reads the file into a new drawing and frees it. Counters, in
// processor time of the thread (which holds on a busy machine where wall time does
// not): MBps, and floor_ratio, the read's speed as a share of the floor's
// (bench/dxf_floor.h: read, split, convert every number) on the same file, measured
// just before the read on the same core; the items read; and the peak resident memory
// of the process while the benchmark ran (VmHWM, reset before each benchmark where the
// kernel allows it), whole and, per byte of file, above the resident size it started
// from.
//
//   dxf_read_bench [benchmark flags] [--dxf_sizes=1,10,100] [--real_sizes=1,4,15]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "dxf_floor.h"
#include "dxf_generator.h"
#include "halvern/drawing.h"
#include "halvern/dxf_reader.h"
#include "halvern/extents.h"

namespace {

using dxf_bench::DxfForm;

constexpr double kMegabyte = 1024.0 * 1024.0;
// The fresh processes of a first read, whose median it reports: on a machine shared with
// other work a few of them are slowed, and the median of five still swung with them.
constexpr int kFreshProcesses = 9;

using dxf_bench::DxfMix;

struct DrawingFile {
    DxfForm form;
    uint64_t megabytes;
    std::string path; // empty until written
    dxf_bench::DxfContents contents;
    // The ASCII file whose entities a binary file holds too (the same drawing, fewer
    // bytes), NULL for the ASCII file itself.
    DrawingFile* same_drawing_as = nullptr;
    DxfMix mix = DxfMix::Mixed;
};

std::string g_folder;
std::vector<std::unique_ptr<DrawingFile>> g_inputs;

bool make_folder()
{
    g_folder = dxf_bench::make_temp_folder("tarvek-dxf-bench");
    return !g_folder.empty();
}

void remove_folder()
{
    for (const auto& input : g_inputs) {
        if (!input->path.empty())
            std::remove(input->path.c_str());
    }
    if (!g_folder.empty())
        rmdir(g_folder.c_str());
}

// Writes the input's file on first use; false (with the reason in error) when it
// cannot be written.
bool ensure_written(DrawingFile& input, std::string& error)
{
    if (!input.path.empty())
        return true;
    uint64_t entity_limit = 0;
    if (input.same_drawing_as != nullptr) {
        if (!ensure_written(*input.same_drawing_as, error))
            return false;
        entity_limit = input.same_drawing_as->contents.entities;
    }
    const std::string path = g_folder + "/drawing-" + std::to_string(input.megabytes) + "mb-" +
                             dxf_bench::dxf_form_name(input.form) +
                             (input.mix == DxfMix::RealShaped ? "-real" : "") + ".dxf";
    if (!dxf_bench::write_dxf_file(path, input.form,
                                   static_cast<uint64_t>(input.megabytes * kMegabyte),
                                   input.contents, error, entity_limit, input.mix))
        return false;
    input.path = path;
    return true;
}

// A field of /proc/self/status ("VmHWM:", "VmRSS:") in bytes; 0 when it cannot be read.
double status_bytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + field.size(), nullptr) * 1024.0;
    }
    return 0.0;
}

double peak_resident_bytes()
{
    return status_bytes("VmHWM:");
}

double resident_bytes()
{
    return status_bytes("VmRSS:");
}

// Processor seconds of the calling thread so far: on a machine shared with other work
// the ratio of two of these holds where wall-clock times swing with the load.
double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds of the fastest of four floor passes over the input (the first one
// touches the buffer's memory); 0 when its groups cannot be read.
double floor_seconds(const DrawingFile& input)
{
    double best = 0.0;
    std::vector<char> buffer;
    for (int pass = 0; pass < 4; ++pass) {
        const double start = thread_seconds();
        const dxf_bench::FloorResult result = dxf_bench::dxf_floor(input.path, input.form, buffer);
        const double took = thread_seconds() - start;
        benchmark::DoNotOptimize(result.checksum);
        if (!result.ok)
            return 0.0;
        if (pass == 1 || (pass > 1 && took < best))
            best = took;
    }
    return best;
}

// Sets the peak back to the current resident size, so that each benchmark reports
// its own peak.
void reset_peak_resident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void BM_ReadDXF(benchmark::State& state, DrawingFile* input)
{
    std::string error;
    if (!ensure_written(*input, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double floor = floor_seconds(*input);
    reset_peak_resident();
    const double resident_before = resident_bytes();
    int32_t items = 0;
    const double start = thread_seconds();
    for (auto _ : state) {
        DXFDrawingRec drawing{};
        NewDXFDrawing(&drawing);
        const int32_t result = ReadDXF(input->path.c_str(), &drawing);
        items = drawing.dxf_ItemBuffer.ib_N;
        FreeDXFDrawing(&drawing);
        if (result != 0) {
            state.SkipWithError(("ReadDXF returned " + std::to_string(result)).c_str());
            return;
        }
        if (static_cast<uint64_t>(items) != input->contents.entities) {
            state.SkipWithError(("read " + std::to_string(items) + " items of " +
                                 std::to_string(input->contents.entities))
                                    .c_str());
            return;
        }
    }
    const double read_seconds =
        (thread_seconds() - start) / static_cast<double>(state.iterations());
    const double file_megabytes = static_cast<double>(input->contents.bytes) / kMegabyte;
    const double peak = peak_resident_bytes();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input->contents.bytes));
    state.counters["MBps"] = file_megabytes / read_seconds;
    if (floor > 0.0) {
        state.counters["floor_MBps"] = file_megabytes / floor;
        state.counters["floor_ratio"] = floor / read_seconds;
    }
    state.counters["items"] = items;
    state.counters["file_MB"] = file_megabytes;
    state.counters["peak_rss_MB"] = peak / kMegabyte;
    state.counters["peak_per_file_MB"] =
        (peak - resident_before) / static_cast<double>(input->contents.bytes);
}

// Page faults of the calling thread so far.
long thread_page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One read as the loop above makes it: the read's processor seconds, the items read, the
// result and the page faults it took.
struct OneRead {
    double seconds = 0.0;
    int32_t items = 0;
    int32_t result = 0;
    long faults = 0;
};

OneRead read_once(const char* path)
{
    OneRead read;
    const long faults = thread_page_faults();
    const double start = thread_seconds();
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    read.result = ReadDXF(path, &drawing);
    read.items = drawing.dxf_ItemBuffer.ib_N;
    FreeDXFDrawing(&drawing);
    read.seconds = thread_seconds() - start;
    read.faults = thread_page_faults() - faults;
    return read;
}

// The child's side of FirstReadDXF: one read of path in this fresh process, written to
// standard output as "seconds items result peak_bytes faults".
int first_read_child(const char* path)
{
    const OneRead read = read_once(path);
    std::printf("%.9f %d %d %.0f %ld\n", read.seconds, read.items, read.result,
                peak_resident_bytes(), read.faults);
    return 0;
}

// The child's side of the floor's first pass: one pass over the ASCII file at path with a
// new buffer, written as the read's answer is (items, result and faults 0).
int first_floor_child(const char* path)
{
    std::vector<char> buffer;
    const double start = thread_seconds();
    const dxf_bench::FloorResult result = dxf_bench::dxf_floor(path, DxfForm::Ascii, buffer);
    const double seconds = thread_seconds() - start;
    std::printf("%.9f %d %d %.0f %d\n", seconds, 0, result.ok ? 0 : 1, peak_resident_bytes(), 0);
    return 0;
}

// Runs this program again as a child with flag (--first_read= or --first_floor=) on
// input; false (with the reason in error) when it cannot be run or its answer is no
// success (for a read, of every item).
bool first_pass_in_child(const DrawingFile& input, const char* flag_name, OneRead& read,
                         double& peak, std::string& error)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        error = "cannot make a pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string program = "/proc/self/exe";
    std::string flag = flag_name + input.path;
    char* arguments[] = {program.data(), flag.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string answer;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
        answer.append(chunk, static_cast<size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error = "the first-read child failed";
        return false;
    }
    if (std::sscanf(answer.c_str(), "%lf %d %d %lf %ld", &read.seconds, &read.items, &read.result,
                    &peak, &read.faults) != 5 ||
        read.result != 0 ||
        (read.items != 0 && static_cast<uint64_t>(read.items) != input.contents.entities)) {
        error = "the first-read child answered: " + answer;
        return false;
    }
    return true;
}

// The median of values (not empty); of an even number, the mean of the middle two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_FirstReadDXF(benchmark::State& state, DrawingFile* input)
{
    std::string error;
    if (!ensure_written(*input, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> floors;
    std::vector<double> reads;
    std::vector<double> floor_passes;
    std::vector<double> faults;
    double peak = 0.0;
    for (auto _ : state) {
        OneRead read;
        OneRead floor_pass;
        double child_peak = 0.0;
        double floor_peak = 0.0;
        // The floor just before each fresh process, so that a burst of other work on the
        // machine meets both sides of a pair rather than the read's alone.
        const double floor = floor_seconds(*input);
        if (floor > 0.0)
            floors.push_back(floor);
        if (!first_pass_in_child(*input, "--first_read=", read, child_peak, error) ||
            !first_pass_in_child(*input, "--first_floor=", floor_pass, floor_peak, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(read.seconds);
        reads.push_back(read.seconds);
        floor_passes.push_back(floor_pass.seconds);
        faults.push_back(static_cast<double>(read.faults));
        peak = std::max(peak, child_peak);
    }
    const double read_seconds = median(reads);
    const double file_megabytes = static_cast<double>(input->contents.bytes) / kMegabyte;
    state.counters["MBps"] = file_megabytes / read_seconds;
    if (!floors.empty()) {
        const double floor = median(floors);
        state.counters["floor_MBps"] = file_megabytes / floor;
        state.counters["first_ratio"] = floor / read_seconds;
    }
    state.counters["first_floor_ratio"] = median(floor_passes) / read_seconds;
    state.counters["file_MB"] = file_megabytes;
    state.counters["child_peak_rss_MB"] = peak / kMegabyte;
    state.counters["child_read_faults"] = median(faults);
}

// The extents of the largest ASCII drawing, INSERTs expanded.
void BM_CalcDXFDrawingSize(benchmark::State& state, DrawingFile* input)
{
    std::string error;
    if (!ensure_written(*input, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DXFDrawingRec drawing{};
    NewDXFDrawing(&drawing);
    if (ReadDXF(input->path.c_str(), &drawing) != 0) {
        FreeDXFDrawing(&drawing);
        state.SkipWithError("ReadDXF failed");
        return;
    }
    for (auto _ : state) {
        CalcDXFDrawingSize(&drawing);
        benchmark::DoNotOptimize(drawing.dxf_DrwgSize);
    }
    state.SetItemsProcessed(state.iterations() * drawing.dxf_ItemBuffer.ib_N);
    state.counters["width"] = drawing.dxf_DrwgSize.max.x - drawing.dxf_DrwgSize.min.x;
    state.counters["height"] = drawing.dxf_DrwgSize.max.y - drawing.dxf_DrwgSize.min.y;
    FreeDXFDrawing(&drawing);
}

// --dxf_sizes=a,b,... (or another such flag): sizes in MB; the flag is taken out of the
// arguments.
std::vector<uint64_t> take_sizes(int& argc, char** argv, std::string_view kFlag,
                                 std::vector<uint64_t> sizes)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kFlag.size()) != kFlag)
            continue;
        sizes.clear();
        std::string list(argument.substr(kFlag.size()));
        for (char* token = std::strtok(list.data(), ","); token != nullptr;
             token = std::strtok(nullptr, ",")) {
            const unsigned long long size = std::strtoull(token, nullptr, 10);
            if (size > 0 && size <= 4096)
                sizes.push_back(size);
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return sizes;
}

}

int main(int argc, char** argv)
{
    constexpr std::string_view kFirstRead = "--first_read=";
    constexpr std::string_view kFirstFloor = "--first_floor=";
    if (argc == 2 && std::string_view(argv[1]).substr(0, kFirstRead.size()) == kFirstRead)
        return first_read_child(argv[1] + kFirstRead.size());
    if (argc == 2 && std::string_view(argv[1]).substr(0, kFirstFloor.size()) == kFirstFloor)
        return first_floor_child(argv[1] + kFirstFloor.size());
    const std::vector<uint64_t> sizes = take_sizes(argc, argv, "--dxf_sizes=", {1, 10, 100});
    const std::vector<uint64_t> real_sizes = take_sizes(argc, argv, "--real_sizes=", {1, 4, 15});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!make_folder()) {
        std::fprintf(stderr, "dxf_read_bench: cannot make a temporary folder\n");
        return 1;
    }
    // The first reads run before every steady one, as a viewer is started on a drawing:
    // after the steady loops this process would hold their memory meanwhile (the heap
    // keeps up to 64 MB of large blocks for the thread's next read) and the fresh
    // process would start with the machine's caches and free huge pages as the loops
    // left them.
    std::vector<DrawingFile*> real_inputs;
    for (const uint64_t size : real_sizes) {
        g_inputs.push_back(std::make_unique<DrawingFile>(
            DrawingFile{DxfForm::Ascii, size, {}, {}, nullptr, DxfMix::RealShaped}));
        real_inputs.push_back(g_inputs.back().get());
        const std::string name = "FirstReadDXF/real/" + std::to_string(size) + "MB";
        benchmark::RegisterBenchmark(name.c_str(), BM_FirstReadDXF, real_inputs.back())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kFreshProcesses);
    }
    DrawingFile* largest_ascii = nullptr;
    for (const uint64_t size : sizes) {
        DrawingFile* ascii = nullptr;
        for (const DxfForm form : {DxfForm::Ascii, DxfForm::Binary16, DxfForm::Binary8}) {
            g_inputs.push_back(
                std::make_unique<DrawingFile>(DrawingFile{form, size, {}, {}, ascii}));
            DrawingFile* input = g_inputs.back().get();
            if (form == DxfForm::Ascii)
                ascii = input;
            const std::string name = std::string("ReadDXF/") + dxf_bench::dxf_form_name(form) +
                                     "/" + std::to_string(size) + "MB";
            benchmark::RegisterBenchmark(name.c_str(), BM_ReadDXF, input)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (form == DxfForm::Ascii &&
                (largest_ascii == nullptr || size > largest_ascii->megabytes))
                largest_ascii = input;
        }
    }
    for (DrawingFile* input : real_inputs) {
        const std::string name = "ReadDXF/real/" + std::to_string(input->megabytes) + "MB";
        benchmark::RegisterBenchmark(name.c_str(), BM_ReadDXF, input)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    if (largest_ascii != nullptr) {
        const std::string name =
            "CalcDXFDrawingSize/" + std::to_string(largest_ascii->megabytes) + "MB";
        benchmark::RegisterBenchmark(name.c_str(), BM_CalcDXFDrawingSize, largest_ascii)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_folder();
    return 0;
}
