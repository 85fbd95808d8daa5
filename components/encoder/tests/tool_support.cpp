/*
 * Runs outside programs and reads their output, which the ffmpeg and ffprobe helpers build on.
 * RunProgram forks and execs an argument list and gathers the child's standard output through a
 * pipe until it ends, then waits for the exit code. The bitmap writers send a lavfi source through
 * ffmpeg into a plain scratch folder made by MakeTempFolder, then move the numbered files into the
 * target. FrameLumas and Probe decode the captured output: raw one-pixel frames, or ffprobe's
 * sectioned key=value text.
 */
#include "tool_support.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace encoder::testing {

// If the pipe cannot be made, this returns a default ProgramRun: exit code -1 and no output.
ProgramRun RunProgram(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The pointers point into `args`, which outlives the exec. execvp needs the list to end
        // with a null entry.
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ProgramRun run;
    char buffer[4096];
    ssize_t got = 0;
    // The parent has closed its write end, so read returns 0 once the child exits. Reading
    // everything before waitpid keeps a child with a lot of output from blocking on a full pipe.
    // Standard error is not captured.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1. A failed exec gives 127 from the child's _exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The static counter is shared by every call and thread, so two calls with the same name get
// different folders, for example "bitmaps-0" and "bitmaps-1". QUARVO_TEST_TMPDIR, when set,
// replaces the system temporary folder as the base.
std::filesystem::path MakeTempFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("QUARVO_TEST_TMPDIR");
    std::filesystem::path folder = base != nullptr ? base : std::filesystem::temp_directory_path();
    folder /= name + "-" + std::to_string(counter++);
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

// Writes 1.bmp ... count.bmp of the lavfi source into `folder`.
void WriteSourceBitmaps(const std::filesystem::path& folder, const std::string& source, int count) {
    // ffmpeg reads "%" in its output name as a pattern, so write to a plain name first.
    const std::filesystem::path plain = MakeTempFolder("bitmaps");
    // ffmpeg numbers the %d outputs from 1, so `count` frames give 1.bmp to count.bmp. -nostdin
    // keeps it from reading the terminal, and -y overwrites.
    const ProgramRun run = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
                                       "-i", source, "-frames:v", std::to_string(count), "-pix_fmt",
                                       "bgr24", (plain / "%d.bmp").string()});
    // This assertion returns only from this function. The caller goes on after a failure, with no
    // bitmaps moved.
    ASSERT_EQ(run.exitCode, 0);
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= count; ++n) {
        const std::string name = std::to_string(n) + ".bmp";
        std::filesystem::rename(plain / name, folder / name);
    }
    std::filesystem::remove_all(plain);
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

void WriteBitmaps(const std::filesystem::path& folder, int width, int height, int count) {
    WriteSourceBitmaps(folder, "testsrc=size=" + SizeText(width, height) + ":rate=25", count);
}

void WriteGreyBitmaps(const std::filesystem::path& folder, int width, int height, int count,
                      int step) {
    // In geq, N is the frame number counted from 0. With step 10, 3.bmp is frame 2 and gets level
    // 20, the same in all three channels.
    const std::string level = "N*" + std::to_string(step);
    WriteSourceBitmaps(folder,
                       "color=black:size=" + SizeText(width, height) +
                           ":rate=25,format=rgb24,geq=r=" + level + ":g=" + level + ":b=" + level,
                       count);
}

// Area scaling to 1x1 averages the whole picture. yuv444p then gives 3 bytes per frame (Y, U, V),
// so the loop takes every third byte from 0. Six bytes give output[0] and output[3]. A trailing
// part of fewer than 3 bytes is skipped.
std::vector<int> FrameLumas(const std::filesystem::path& file) {
    // Each frame averaged down to one pixel; its first byte is the luma.
    const ProgramRun run = RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-fps_mode", "passthrough",
         "-vf", "scale=1:1:flags=area,format=yuv444p", "-f", "rawvideo", "-"});
    // This is only an expectation, so whatever output came back is still parsed.
    EXPECT_EQ(run.exitCode, 0) << file;
    std::vector<int> lumas;
    for (std::size_t at = 0; at + 2 < run.output.size(); at += 3) {
        lumas.push_back(static_cast<unsigned char>(run.output[at]));
    }
    return lumas;
}

// An absent key returns a shared static "<missing>" and does not insert into `fields`, unlike
// std::map::operator[].
const std::string& StreamInfo::operator[](const std::string& key) const {
    static const std::string missing = "<missing>";
    const auto it = fields.find(key);
    return it == fields.end() ? missing : it->second;
}

// noprint_wrappers=0 keeps the [STREAM] section headers. -count_frames decodes the file so that
// nb_read_frames is filled in. The exit code is not checked, so a failed probe gives no streams or
// only some.
std::vector<StreamInfo> Probe(const std::filesystem::path& file) {
    const ProgramRun run = RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,codec_tag_string,width,height,pix_fmt,sample_aspect_ratio,"
         "display_aspect_ratio,avg_frame_rate,nb_read_frames",
         "-of", "default=noprint_wrappers=0", file.string()});
    std::vector<StreamInfo> streams;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Each header starts a new entry. Key=value lines before any header, and the [/STREAM]
        // line, which has no '=', are dropped.
        if (line == "[STREAM]") {
            streams.emplace_back();
        } else if (const auto eq = line.find('='); eq != std::string::npos && !streams.empty()) {
            // The line is split at the first '=', so a value that holds '=' stays whole.
            streams.back().fields[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return streams;
}

}  // namespace encoder::testing
