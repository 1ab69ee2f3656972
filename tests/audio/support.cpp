/*
 * Helpers for the audio tests: a self-deleting temporary folder, external tools run by argument
 * vector with success judged by exit status, whole-file byte input and output, polling a condition
 * until a deadline, and counting the threads of this process whose name starts with "SDLAudio".
 * The functions share no state. Ffmpeg and MakeSineWav only build argument lists for Run, and Run
 * hands them to RunChild.
 */
#include "support.h"

#include "support/child_process.h"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace kt {

Scratch::Scratch() {
    // With auto-removal on, the folder and everything written into it are deleted when the Scratch
    // object is destroyed.
    dir_.setAutoRemove(true);
}

std::string Scratch::path(const std::string& name) const {
    // This only joins the name onto the folder's path. The file does not have to exist yet.
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

bool Run(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    // Succeeds only when RunChild reports exit status 0; any other status counts as failure.
    return RunChild(QString::fromStdString(program), list) == 0;
}

bool Ffmpeg(const std::string& lavfiSource, const std::vector<std::string>& args,
            const std::string& out) {
    // The fixed options come first. The caller's arguments are placed after the lavfi input and
    // before the output, so they act as output options.
    std::vector<std::string> all = {"-hide_banner", "-loglevel", "error", "-y",
                                    "-f",           "lavfi",     "-i",    lavfiSource};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(out);
    return Run("ffmpeg", all);
}

bool MakeSineWav(const std::string& out, double seconds, int rate, int channels, double hz,
                 double amplitude) {
    // For example, MakeSineWav("a.wav", 1.0, 44100, 2, 440, 0.5) runs "sox -n -r 44100 -c 2 -b 16
    // a.wav synth 1.000000 sine 440.000000 vol 0.500000", because std::to_string prints doubles
    // with six decimals.
    return Run("sox", {"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                       out, "synth", std::to_string(seconds), "sine", std::to_string(hz), "vol",
                       std::to_string(amplitude)});
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode. A file that cannot be opened gives an empty vector, not
    // an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream truncates the file and is closed at the end of the statement. Write
    // failures are not reported.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Checks the condition every 5 ms on the steady clock, so changes to the wall clock do not
    // affect the limit.
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline, so a condition met during the final sleep still counts. A
    // zero limit still evaluates done once.
    return done();
}

int SdlAudioThreads() {
    int count = 0;
    DIR* d = opendir("/proc/self/task");
    // -1 means /proc/self/task could not be opened, which is different from 0 audio threads.
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        // Skips the "." and ".." entries; every other entry is a thread id.
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // rfind with position 0 is a starts-with test on the thread name read from comm.
        if (name.rfind("SDLAudio", 0) == 0)
            ++count;
    }
    closedir(d);
    return count;
}

} // namespace kt
