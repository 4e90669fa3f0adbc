// Launch to first frame: starts the game (headless, drawing into an off-screen picture, no
// sound device, a fresh data folder each time) and reads how long it took from the start of
// main until the first frame was drawn, as the game itself prints it. Also the whole process's
// wall time to that frame and out. Medians of several runs.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    const std::string game = (self.parent_path() / "zipfoot").string();
    if (!std::filesystem::exists(game)) {
        std::fprintf(stderr, "launch_bench: %s not found (build the game first)\n", game.c_str());
        return 1;
    }
    std::vector<double> firstFrame, wall;
    for (int i = 0; i < runs; ++i) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("zipfoot-launch-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        const std::string cmd = "SDL_VIDEODRIVER=dummy '" + game +
                                "' --headless --mute --frames 1" +
                                " --first-frame-ms --screenshot /dev/null --data-dir '" +
                                dir.string() + "' 2>/dev/null";
        const auto t0 = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return 1;
        char line[256];
        double ms = -1;
        while (std::fgets(line, sizeof line, p))
            if (std::sscanf(line, "first frame: %lf ms", &ms) == 1) break;
        while (std::fgets(line, sizeof line, p)) {
        }
        pclose(p);
        const std::chrono::duration<double, std::milli> w = std::chrono::steady_clock::now() - t0;
        std::filesystem::remove_all(dir);
        if (ms < 0) {
            std::fprintf(stderr, "launch_bench: the game printed no first-frame time\n");
            return 1;
        }
        firstFrame.push_back(ms);
        wall.push_back(w.count());
    }
    std::printf(
        "launch to first frame (in the game, median of %d): %.1f ms  [min %.1f, max %.1f]\n", runs,
        Median(firstFrame), *std::min_element(firstFrame.begin(), firstFrame.end()),
        *std::max_element(firstFrame.begin(), firstFrame.end()));
    std::printf("whole process, start to exit after one frame (median): %.1f ms\n", Median(wall));
    return 0;
}
