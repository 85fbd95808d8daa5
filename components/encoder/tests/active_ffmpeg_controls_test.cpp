// The ActiveFFmpegControls library as the program uses it: loaded by its entry points,
// called through IDispatch by dispatch identifier, its events received by a sink on the
// connection point.
#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "dispatch_support.hpp"
#include "server_library.hpp"
#include "stop_bound.hpp"
#include "tool_support.hpp"

namespace encoder {
namespace {

using namespace activeffmpeg;
using testing::Arguments;
using testing::CallI4;
using testing::CallVoid;
using testing::EncoderSink;
using testing::GetText;
using testing::Put;

// Five bitmaps at 0.1 frames per second written at 100 frames per second: 5000 output
// frames, a run that a stop must cut short.
constexpr const char* kLongInputOptions = "-r 0.1";
// Resizes to 320x240 at 2000k with no audio; every use here pairs it with kLongInputOptions, so
// the stop tests get a run long enough to interrupt.
constexpr const char* kLongOutputOptions =
    " -an  -aspect 8 -vb 2000k -vcodec mpeg4 -r 100 -s 320x240 ";
// Keeps the bitmaps' 64x48 size and sets no -r of its own; the whole-run test expects five frames,
// 64 wide, from it.
constexpr const char* kShortOutputOptions = " -an  -aspect 8 -vb 200k -vcodec mpeg4 -s 64x48 ";

// Loads the library and writes the bitmaps once for the suite, while each test gets a fresh
// encoder, an event sink connected before its first call, and its own output folder.
class EncoderComponent : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Held in a static pointer so the library stays loaded across the suite's tests and is
        // deleted only in TearDownTestSuite.
        library = new testing_support::ServerLibrary("ActiveFFmpegControls");
        // The folder name holds a space and percent signs, so every pattern built by Pattern()
        // carries them ahead of its own %d.bmp.
        frames = testing::MakeTempFolder("frames 100% %d");
        // Five 64x48 bitmaps; the five frames and the width of 64 expected later follow from these
        // numbers.
        testing::WriteBitmaps(frames, 64, 48, 5);
    }
    static void TearDownTestSuite() { delete library; }

    void SetUp() override {
        // An ASSERT here ends the test before its body runs; the library path is printed when
        // loading failed.
        ASSERT_NE(library->handle, nullptr) << library->path;
        encoder = library->create<IDispatch>(CLSID_FFEncoder, IID_IDispatch);
        ASSERT_NE(encoder, nullptr);
        // The sink is connected before any call, so no event of the test is missed.
        ASSERT_TRUE(sink.Connect(encoder));
        outputs = testing::MakeTempFolder("out");
    }
    void TearDown() override {
        // The sink is disconnected before Unload and Release.
        sink.Disconnect();
        if (encoder != nullptr) {
            EXPECT_EQ(CallVoid(encoder, DISPID_Unload), S_OK);
            encoder->Release();
        }
        // Back at the sink's own single reference: the encoder holds none of those it took while
        // connected.
        EXPECT_EQ(sink.references, 1u);
    }

    // Every bitmap path the encoder reads comes from this pattern, with %d numbering the frames.
    static std::string Pattern() { return frames.string() + "/%d.bmp"; }

    // Returns the new input handle, zero or more, or a negative value when the input is refused,
    // with the reason in LastError.
    LONG OpenInput(const std::string& pattern, const std::string& options) {
        return CallI4(encoder, DISPID_OpenInput, Arguments().text(pattern).text(options));
    }
    // The handle goes by reference, as the program passes it; the result is 0 on success and
    // negative on refusal.
    LONG OpenOutput(LONG& handle, const std::filesystem::path& file, const std::string& options) {
        return CallI4(encoder, DISPID_OpenOutput,
                      Arguments().i4Ref(&handle).text(file.string()).text(options));
    }
    // OpenInput and OpenOutput as the program calls them; the input handle.
    LONG Prepare(const std::string& inputOptions, const std::filesystem::path& file,
                 const std::string& outputOptions) {
        // Stop(False) and CloseOutput clear whatever an earlier run left before the new input is
        // opened.
        EXPECT_EQ(CallVoid(encoder, DISPID_Stop, Arguments().boolean(false)), S_OK);
        EXPECT_EQ(CallVoid(encoder, DISPID_CloseOutput), S_OK);
        LONG handle = OpenInput(Pattern(), inputOptions);
        // On failure LastError is printed, so a refused open shows its reason in the test output.
        EXPECT_GE(handle, 0) << GetText(encoder, DISPID_LastError);
        EXPECT_EQ(OpenOutput(handle, file, outputOptions), 0) << GetText(encoder, DISPID_LastError);
        return handle;
    }
    // The result is the run's final status code, the same one the single Status event carries.
    LONG Encode() { return CallI4(encoder, DISPID_Encode, Arguments().i4(0)); }

    // The one final status: negative code, after every progress event.
    void ExpectOneFinalStatus(LONG code, bool isError) {
        // ASSERT rather than EXPECT, so the index below is never read on an empty list.
        ASSERT_EQ(sink.statuses.size(), 1u);
        EXPECT_EQ(sink.statuses[0].code, code) << sink.statuses[0].message;
        EXPECT_EQ(sink.statuses[0].isError, isError);
        // The Status event must be the last event recorded, after every Progress.
        EXPECT_EQ(sink.order.back(), DISPID_Status);
        for (const std::thread::id& thread : sink.threads) {
            EXPECT_EQ(thread, std::this_thread::get_id()) << "events arrive on the caller's thread";
        }
    }

    // The frame counts of the progress events from the `first`th on.
    std::vector<std::int64_t> FramesReportedSince(std::size_t first) const {
        std::vector<std::int64_t> reported;
        // Starts at the count saved when the stop was pressed, so only the events from that point
        // on are returned.
        for (std::size_t i = first; i < sink.progress.size(); ++i) {
            reported.push_back(sink.progress[i].frames);
        }
        return reported;
    }

    // Clears the recorded events but keeps onStatus and onProgress, which callers reset
    // themselves.
    void ForgetEvents() {
        sink.progress.clear();
        sink.statuses.clear();
        sink.threads.clear();
        sink.order.clear();
    }

    // Shared by every test in the suite; set in SetUpTestSuite before any SetUp reads it.
    static inline testing_support::ServerLibrary* library = nullptr;
    static inline std::filesystem::path frames;
    // Created fresh in each SetUp, then unloaded and released in TearDown.
    IDispatch* encoder = nullptr;
    EncoderSink sink;
    std::filesystem::path outputs;
};

TEST_F(EncoderComponent, RunsAWholeEncodingInTheProgramsOrder) {
    testing::Result ready;
    // Ready is read as a property, LoadLibraries called with the folder as a by-reference string,
    // and Mode set, before the output is prepared.
    testing::Call(encoder, DISPID_Ready, DISPATCH_PROPERTYGET, Arguments(), ready);
    EXPECT_TRUE(ready.isTrue());
    BSTR libs = SysAllocString(u"/opt/program/Libs");
    testing::Result loaded;
    testing::Call(encoder, DISPID_LoadLibraries, DISPATCH_METHOD, Arguments().textRef(&libs),
                  loaded);
    EXPECT_TRUE(loaded.isTrue());
    // The caller owns the string it passed by reference and frees it after the call.
    SysFreeString(libs);
    EXPECT_EQ(Put(encoder, DISPID_Mode, Arguments().i4(2)), S_OK);

    const auto file = outputs / "run 1.mp4";
    // Five bitmaps at -r 10 with the short options: five frames, 64 wide.
    Prepare("-r 10", file, kShortOutputOptions);
    // The program's status handler ends the output and may press Stop inside the event; the
    // encoding is over by then, so a next input could already be opened.
    sink.onStatus = [&] {
        // Inside the event the written file is already named.
        EXPECT_EQ(GetText(encoder, DISPID_WrittenOutput), file.string());
        EXPECT_GE(OpenInput(Pattern(), "-r 10"), 0);
        EXPECT_EQ(CallVoid(encoder, DISPID_CloseOutput), S_OK);
        EXPECT_EQ(CallVoid(encoder, DISPID_Stop, Arguments().boolean(false)), S_OK);
    };
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the run";
    EXPECT_EQ(GetText(encoder, DISPID_WrittenOutput), "");
    // Encode returns only after the run, its events and the handler above are done.
    EXPECT_EQ(Encode(), FFStatusFinished);
    EXPECT_EQ(GetText(encoder, DISPID_WrittenOutput), file.string());

    ExpectOneFinalStatus(FFStatusFinished, false);
    ASSERT_FALSE(sink.progress.empty());
    // Each ratio done/total must stay at or below 1 and never fall below the one before; previous
    // starts at 0.
    double previous = 0.0;
    for (const auto& p : sink.progress) {
        ASSERT_GT(p.total, 0);
        const double ratio = static_cast<double>(p.done) / static_cast<double>(p.total);
        EXPECT_GE(ratio, previous);
        EXPECT_LE(ratio, 1.0);
        previous = ratio;
    }
    // Five frames at 10 frames per second: 0.5 s of video, counted in microseconds.
    EXPECT_EQ(sink.progress.back().done, 500000);
    EXPECT_EQ(sink.progress.back().total, 500000);
    EXPECT_EQ(sink.progress.back().frames, 5);
    // The Status event reports the same five frames as the last progress.
    EXPECT_EQ(sink.statuses[0].frames, 5);
    EXPECT_EQ(GetText(encoder, DISPID_LastError), "");
    // Cleared so that the failing second run below does not call it.
    sink.onStatus = nullptr;

    // Reading the file back: one stream, since -an drops audio, coded as mpeg4, 64 wide, with five
    // frames.
    const auto streams = testing::Probe(file);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["codec_name"], "mpeg4");
    EXPECT_EQ(streams[0]["width"], "64");
    EXPECT_EQ(streams[0]["nb_read_frames"], "5");

    // A plan encodes once; a second run needs a new output.
    ForgetEvents();
    // The same plan with no new OpenOutput: the run fails with one error status whose text is also
    // LastError, and WrittenOutput is empty again.
    EXPECT_EQ(Encode(), FFStatusFailed);
    ExpectOneFinalStatus(FFStatusFailed, true);
    EXPECT_EQ(GetText(encoder, DISPID_LastError), sink.statuses[0].message);
    EXPECT_EQ(GetText(encoder, DISPID_WrittenOutput), "");
}

// The file an encoding writes until it is complete is named once its output is prepared, before
// anything is written: a caller that may be ended meanwhile can record it. It is a new hidden
// name beside the output for every output prepared, exists while the encoding writes (a long
// one, stopped from its first progress), and goes with the stop, which writes no output.
TEST_F(EncoderComponent, TheUnfinishedFileIsNamedBeforeTheEncodingWritesIt) {
    // Empty until an output has been prepared.
    EXPECT_EQ(GetText(encoder, DISPID_UnfinishedOutput), "");
    const auto file = outputs / "named.mp4";
    std::vector<std::string> names;
    // Two runs with the same output file, to show that each prepared output gets its own hidden
    // name.
    for (int run = 0; run < 2; ++run) {
        Prepare(kLongInputOptions, file, kLongOutputOptions);
        const std::filesystem::path unfinished = GetText(encoder, DISPID_UnfinishedOutput);
        names.push_back(unfinished.string());
        EXPECT_EQ(unfinished.parent_path(), outputs);
        const std::string name = unfinished.filename().string();
        // rfind at position 0 tests that the name starts with a dot, the output's file name and
        // another dot.
        EXPECT_EQ(name.rfind(".named.mp4.", 0), 0u) << name;
        // The prefix is 11 characters and .part is 5, so a total of 24 leaves exactly 8 characters
        // between them.
        EXPECT_EQ(name.size(), std::string(".named.mp4.").size() + 8 + 5) << name;
        EXPECT_TRUE(name.ends_with(".part")) << name;
        EXPECT_FALSE(std::filesystem::exists(unfinished)) << "nothing is written before the run";
        std::optional<bool> existedDuringTheRun;
        // Acts only on the first progress event: records whether the unfinished file exists, then
        // stops the run.
        sink.onProgress = [&] {
            if (!existedDuringTheRun) {
                existedDuringTheRun = std::filesystem::exists(unfinished);
                CallVoid(encoder, DISPID_Stop, Arguments().boolean(false));
            }
        };
        EXPECT_EQ(Encode(), FFStatusStopped);
        sink.onProgress = nullptr;
        // Comparing with the optional also fails when no progress event ever came, which a plain
        // bool could not tell apart.
        EXPECT_EQ(existedDuringTheRun, std::optional<bool>(true));
        // After the stop neither the unfinished file nor the output is left, and nothing counts as
        // written.
        EXPECT_FALSE(std::filesystem::exists(unfinished));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(GetText(encoder, DISPID_WrittenOutput), "");
        ForgetEvents();
    }
    // Both runs used the same output file yet got different unfinished names.
    EXPECT_NE(names[0], names[1]);
}

// The run's calls with the program's string and handle variables passed by reference, as a
// late-bound caller passes variables.
TEST_F(EncoderComponent, ProgramsVariablesPassedByReference) {
    // Each string is a separately allocated BSTR that the calls below receive by reference.
    BSTR rate = SysAllocString(u"-r 10");
    const std::u16string outputText = com::utf8ToUtf16((outputs / "variables.mp4").string());
    BSTR output = SysAllocStringLen(outputText.data(), static_cast<UINT>(outputText.size()));
    const std::u16string optionText = com::utf8ToUtf16(kShortOutputOptions);
    BSTR options = SysAllocStringLen(optionText.data(), static_cast<UINT>(optionText.size()));

    // The rate goes by reference while the pattern goes by value, so one call mixes both kinds.
    LONG handle = CallI4(encoder, DISPID_OpenInput, Arguments().text(Pattern()).textRef(&rate));
    ASSERT_GE(handle, 0) << GetText(encoder, DISPID_LastError);
    // Handle, output file and options all go by reference, as a late-bound caller hands over its
    // variables.
    EXPECT_EQ(CallI4(encoder, DISPID_OpenOutput,
                     Arguments().i4Ref(&handle).textRef(&output).textRef(&options)),
              0)
        << GetText(encoder, DISPID_LastError);
    EXPECT_EQ(Encode(), FFStatusFinished);
    ExpectOneFinalStatus(FFStatusFinished, false);
    EXPECT_TRUE(std::filesystem::exists(outputs / "variables.mp4"));

    // The caller's variables are read, never freed or changed.
    EXPECT_EQ(std::u16string_view(rate, SysStringLen(rate)), u"-r 10");
    EXPECT_EQ(std::u16string_view(options, SysStringLen(options)), optionText);
    // The test frees its own strings after the run.
    SysFreeString(rate);
    SysFreeString(output);
    SysFreeString(options);
}

// However the stop arrives from the caller's handlers, the run ends at the frame it had in hand,
// removes what it wrote and sends one status that says it stopped.
TEST_F(EncoderComponent, StopInsideAnEventEndsTheRunAtTheFrameInHand) {
    // Each case is one way the caller's handler ends the run; the path parameter lets a case check
    // the output itself.
    struct StopCase {
        const char* name;
        std::function<void(IDispatch*, const std::filesystem::path&)> stop;
    };
    const StopCase cases[] = {
        {"Stop(False), the Stop button",
         [](IDispatch* e, const std::filesystem::path&) {
             // No second encoding starts inside the first one's events.
             EXPECT_EQ(CallI4(e, DISPID_Encode, Arguments().i4(0)), FFStatusFailed);
             // After the refused nested Encode, the real stop.
             EXPECT_EQ(CallVoid(e, DISPID_Stop, Arguments().boolean(false)), S_OK);
         }},
        {"Stop(True) and Unload, the window closing",
         [](IDispatch* e, const std::filesystem::path& file) {
             // While the run is under way the unfinished file exists.
             const std::filesystem::path unfinished = GetText(e, DISPID_UnfinishedOutput);
             EXPECT_TRUE(std::filesystem::exists(unfinished));
             EXPECT_EQ(CallVoid(e, DISPID_Stop, Arguments().boolean(true)), S_OK);
             EXPECT_FALSE(std::filesystem::exists(unfinished)) << "Stop(True) waits for the end";
             EXPECT_FALSE(std::filesystem::exists(file));
             // Unload inside the event still lets the outer Encode return FFStatusStopped.
             EXPECT_EQ(CallVoid(e, DISPID_Unload), S_OK);
         }},
        {"CloseOutput",
         [](IDispatch* e, const std::filesystem::path&) {
             // Closing the output mid-run counts as a stop too: the same status and cleanup are
             // expected.
             EXPECT_EQ(CallVoid(e, DISPID_CloseOutput), S_OK);
         }},
    };
    // The counter gives each case its own output file name.
    int run = 0;
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Events from the previous case are cleared, but all three cases share the outputs folder.
        ForgetEvents();
        const auto file = outputs / ("stopped " + std::to_string(++run) + ".mp4");
        Prepare(kLongInputOptions, file, kLongOutputOptions);
        std::optional<std::size_t> reportsAtStop;
        // Only the first progress event triggers the case; reportsAtStop keeps the event count at
        // that moment.
        sink.onProgress = [&] {
            if (!reportsAtStop) {
                reportsAtStop = sink.progress.size();
                c.stop(encoder, file);
            }
        };
        EXPECT_EQ(Encode(), FFStatusStopped);
        sink.onProgress = nullptr;
        // Fails if no progress event came, which would mean the stop was never pressed.
        ASSERT_TRUE(reportsAtStop.has_value());
        ExpectOneFinalStatus(FFStatusStopped, false);
        // Only the frame counts reported from the stop onwards are checked against the frame in
        // hand.
        testing::ExpectAtMostTheFrameInHandAfterTheStop(FramesReportedSince(*reportsAtStop));
        // The last progress is short of the total, so the run ended before its last frame.
        EXPECT_LT(sink.progress.back().done, sink.progress.back().total);
        EXPECT_FALSE(std::filesystem::exists(file)) << "a stopped run writes no output";
        // An empty folder also rules out files left by earlier cases and the hidden .part name.
        EXPECT_TRUE(std::filesystem::is_empty(outputs)) << "nor its unfinished file";
    }
}

// The caller's repaint timer ticks while Encode runs; its handler presses Stop once the run is
// under way.
TEST_F(EncoderComponent, StopFromATimerWhileTheCallersEventLoopRuns) {
    // Static locals give one QCoreApplication for the whole process, never deleted, and keep argc
    // and argv valid for as long as it lives, which it requires.
    static int argc = 1;
    static char name[] = "encoder-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    ASSERT_NE(application, nullptr);

    Prepare(kLongInputOptions, outputs / "timer.avi", kLongOutputOptions);
    std::optional<std::size_t> reportsAtStop;
    QTimer repaint;
    // Stops once, after the first progress has arrived, so the run is known to be under way.
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        if (!reportsAtStop && !sink.progress.empty()) {
            reportsAtStop = sink.progress.size();
            EXPECT_EQ(CallVoid(encoder, DISPID_Stop, Arguments().boolean(false)), S_OK);
        }
    });
    // Ticks every 10 ms; the handler can run only if Encode lets the caller's event loop process
    // timer events while it works.
    repaint.start(10);
    EXPECT_EQ(Encode(), FFStatusStopped);
    ASSERT_TRUE(reportsAtStop.has_value()) << "the caller's timers ran during the encoding";
    ExpectOneFinalStatus(FFStatusStopped, false);
    testing::ExpectAtMostTheFrameInHandAfterTheStop(FramesReportedSince(*reportsAtStop));
    // The run ended before reaching its total.
    EXPECT_LT(sink.progress.back().done, sink.progress.back().total);
}

// One refused open: either OpenInput refuses, or it accepts and OpenOutput refuses; in both cases
// LastError must contain `named`.
struct RefusalCase {
    const char* name;
    bool emptyFolder;  // the pattern names a folder without bitmaps
    const char* inputOptions;
    const char* file;  // nullptr: refused at OpenInput
    const char* outputOptions;
    const char* named;  // what the error text must name
};

TEST_F(EncoderComponent, RefusalsGiveANegativeResultAndATextNamingTheCause) {
    // A folder with no bitmaps, for the first case.
    const auto empty = testing::MakeTempFolder("no frames");
    // In the last case, five input frames of 65535 s each last 327675 s, which at -r 1000 comes to
    // 327,675,000 output frames.
    const RefusalCase cases[] = {
        {"missing first bitmap", true, "-r 10", nullptr, nullptr, "1.bmp"},
        {"refused input option", false, "-r 10 -f image2", nullptr, nullptr, "-f"},
        {"bad frame rate", false, "-r abc", nullptr, nullptr, "abc"},
        {"unknown codec", false, "-r 10", "a.avi", " -an -vcodec nosuchcodec -s 64x48 ",
         "nosuchcodec"},
        {"refused output option", false, "-r 10", "a.avi", " -an -filter_complex x -s 64x48 ",
         "-filter_complex"},
        {"unknown file type", false, "-r 10", "a.xyz", kShortOutputOptions, "xyz"},
        {"too many output frames", false, "-r 1/65535", "a.mp4", " -an -r 1000 -s 64x48 ",
         "output frames"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEvents();
        const std::string pattern = c.emptyFolder ? empty.string() + "/%d.bmp" : Pattern();
        LONG handle = OpenInput(pattern, c.inputOptions);
        std::string error;
        if (c.file == nullptr) {
            // Refused at OpenInput: a negative handle and the reason in LastError.
            EXPECT_LT(handle, 0);
            error = GetText(encoder, DISPID_LastError);
        } else {
            ASSERT_GE(handle, 0);
            // The input opened, so OpenOutput must be the call that refuses.
            EXPECT_LT(OpenOutput(handle, outputs / c.file, c.outputOptions), 0);
            error = GetText(encoder, DISPID_LastError);
            // The program closes the input and then shows the error text.
            EXPECT_EQ(CallVoid(encoder, DISPID_CloseInput, Arguments().i4Ref(&handle)), S_OK);
            // CloseInput writes -1 back into the caller's handle and leaves LastError as it was.
            EXPECT_EQ(handle, -1);
            EXPECT_EQ(GetText(encoder, DISPID_LastError), error);
            // A refused output creates no file.
            EXPECT_FALSE(std::filesystem::exists(outputs / c.file));
        }
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // Refusals answer through the result and LastError only, with no Status event.
        EXPECT_TRUE(sink.statuses.empty());
        // An encode call after a refusal ends at once with one failed status.
        EXPECT_EQ(Encode(), FFStatusFailed);
        ExpectOneFinalStatus(FFStatusFailed, true);
    }

    LONG handle = OpenInput(Pattern(), "-r 10");
    // One past the handle just opened, which the expected text says the encoder does not have
    // open.
    LONG other = handle + 1;
    EXPECT_LT(OpenOutput(other, outputs / "b.avi", kShortOutputOptions), 0);
    EXPECT_EQ(GetText(encoder, DISPID_LastError), "The input handle is not open.");
}

// The failures that the program explains to the user come with its exact texts.
TEST_F(EncoderComponent, WriteFailuresDuringTheRunCarryTheMappedTexts) {
    // The output's folder exists when OpenOutput runs and is removed before Encode, so writing
    // fails.
    const auto vanishing = testing::MakeTempFolder("vanishing");
    Prepare("-r 10", vanishing / "gone.avi", kShortOutputOptions);
    std::filesystem::remove_all(vanishing);
    EXPECT_EQ(Encode(), FFStatusFailed);
    ExpectOneFinalStatus(FFStatusFailed, true);
    // The exact text expected for a write into a folder that no longer exists.
    const std::string location =
        "av_interleaved_write_frame(): Invalid argument / Invalid data found when processing "
        "input";
    EXPECT_EQ(sink.statuses[0].message, location);
    EXPECT_EQ(GetText(encoder, DISPID_LastError), location);

    // A file size limit makes writes fail as a full disk does.
    ForgetEvents();
    // Raw 320x240 video makes large frames, so the small file size limit below is reached during
    // the run.
    Prepare("-r 10", outputs / "full.avi", " -an  -aspect 8 -vcodec rawvideo -s 320x240 ");
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, to 64 * 1024 = 65536 bytes, and only for the duration of
    // Encode.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const LONG code = Encode();
    // Restored before the checks, so a failing expectation does not leave the limit in place for
    // later tests.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(code, FFStatusFailed);
    ExpectOneFinalStatus(FFStatusFailed, true);
    // The file-size error comes with the same text as a full disk.
    EXPECT_EQ(sink.statuses[0].message, "av_interleaved_write_frame(): No space left on device");
    // The failed run removes its partial output.
    EXPECT_FALSE(std::filesystem::exists(outputs / "full.avi"));
}

// ---- registration, the decoder and the logger -----------------------------------------------

TEST(ActiveFFmpegControls, ClassesAreCreatedByProgIdOnceRegistered) {
    // A separate library instance, not the fixture's, since this test registers and unregisters
    // it.
    testing_support::ServerLibrary library("ActiveFFmpegControls");
    ASSERT_NE(library.handle, nullptr);
    // Registration comes first; CLSIDFromProgID below resolves only after it.
    ASSERT_EQ(library.registerServer(), S_OK);
    // Each program identifier with the class identifier it must resolve to and the class's own
    // interface to request.
    const struct {
        const char16_t* progId;
        CLSID clsid;
        IID iid;
    } classes[] = {
        {u"ActiveFFmpegControls.FFEncoder", CLSID_FFEncoder, IID_IFFEncoder},
        {u"ActiveFFmpegControls.FFDecoder", CLSID_FFDecoder, IID_IFFDecoder},
        {u"ActiveFFmpegControls.FFLogger", CLSID_FFLogger, IID_IFFLogger},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(com::utf16ToUtf8(c.progId));
        CLSID found{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &found), S_OK);
        EXPECT_TRUE(found == c.clsid);
        IDispatch* object = nullptr;
        // Created through the standard in-process path rather than the library's create helper,
        // and released at once.
        ASSERT_EQ(CoCreateInstance(found, nullptr, CLSCTX_INPROC_SERVER, c.iid,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        ASSERT_NE(object, nullptr);
        object->Release();
    }
    // With every object released, the library reports that it may unload.
    EXPECT_EQ(library.canUnloadNow(), S_OK);
    ASSERT_EQ(library.unregisterServer(), S_OK);
    CLSID gone{};
    // Once unregistered, the program identifier no longer resolves.
    EXPECT_NE(CLSIDFromProgID(u"ActiveFFmpegControls.FFEncoder", &gone), S_OK);
}

// Receives the logger's Log events.
class LogSink final : public IFFLoggerEvents {
  public:
    // Answers IUnknown, IDispatch and the events interface with the same pointer and takes a
    // reference; anything else gets a null result and E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_IFFLoggerEvents) {
            *object = static_cast<IFFLoggerEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count only tracks references on this stack object and never deletes it; it starts at 1
    // for the test's own hold.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    // Type information and name lookup are not offered, because the logger reaches the sink
    // through Invoke with dispatch identifiers.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        // Routed through com::invoke with the events interface description, which is how a Log
        // event reaches the method below.
        return com::invoke(kFFLoggerEventsInterface, static_cast<IFFLoggerEvents*>(this), id, flags,
                           params, result, excepInfo, argErr);
    }
    HRESULT Log(LONG level, BSTR source, BSTR text) override {
        // Each line reads level, space, source, colon and text, such as "1 FFEncoder: " followed
        // by the LastError text, as the test below expects.
        lines.push_back(std::to_string(level) + " " + com::toUtf8(source) + ": " +
                        com::toUtf8(text));
        return S_OK;
    }
    ULONG references = 1;
    std::vector<std::string> lines;
};

TEST(ActiveFFmpegControls, DecoderAndLoggerTakeTheProgramsCalls) {
    testing_support::ServerLibrary library("ActiveFFmpegControls");
    ASSERT_NE(library.handle, nullptr);
    auto* decoder = library.create<IDispatch>(CLSID_FFDecoder, IID_IDispatch);
    auto* logger = library.create<IDispatch>(CLSID_FFLogger, IID_IDispatch);
    auto* encoder = library.create<IDispatch>(CLSID_FFEncoder, IID_IDispatch);
    ASSERT_TRUE(decoder != nullptr && logger != nullptr && encoder != nullptr);

    // Level 5 is written, then read back unchanged.
    EXPECT_EQ(Put(logger, DISPID_LoggerLevel, Arguments().i4(5)), S_OK);
    testing::Result level;
    testing::Call(logger, DISPID_LoggerLevel, DISPATCH_PROPERTYGET, Arguments(), level);
    EXPECT_EQ(level.i4(), 5);

    LogSink sink;
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(
        logger->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
        S_OK);
    IConnectionPoint* point = nullptr;
    // The container is released as soon as the connection point is held.
    ASSERT_EQ(container->FindConnectionPoint(DIID_IFFLoggerEvents, &point), S_OK);
    container->Release();
    DWORD cookie = 0;
    // Advise takes a reference on the sink, and Unadvise must return it before the final count
    // check.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    const std::string pattern = testing::MakeTempFolder("nothing").string() + "/%d.bmp";
    // An empty folder makes OpenInput fail, and the refusal is logged once at level 1 with source
    // FFEncoder; it reaches the sink of a logger created as a separate object.
    EXPECT_LT(CallI4(encoder, DISPID_OpenInput, Arguments().text(pattern).text("-r 10")), 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "1 FFEncoder: " + GetText(encoder, DISPID_LastError));

    // The program's unload: the logger switched off, then everything released.
    EXPECT_EQ(Put(logger, DISPID_LoggerEnabled, Arguments().boolean(false)), S_OK);
    EXPECT_LT(CallI4(encoder, DISPID_OpenInput, Arguments().text(pattern).text("-r 10")), 0);
    EXPECT_EQ(sink.lines.size(), 1u);
    // Stop(True), DecoderClose, Unload and DecoderUnload run before any object is released.
    EXPECT_EQ(CallVoid(encoder, DISPID_Stop, Arguments().boolean(true)), S_OK);
    EXPECT_EQ(CallVoid(decoder, DISPID_DecoderClose), S_OK);
    EXPECT_EQ(CallVoid(encoder, DISPID_Unload), S_OK);
    EXPECT_EQ(CallVoid(decoder, DISPID_DecoderUnload), S_OK);

    // Unadvise comes before the releases, so the sink's count is back to 1 and the library may
    // unload.
    point->Unadvise(cookie);
    point->Release();
    encoder->Release();
    logger->Release();
    decoder->Release();
    EXPECT_EQ(sink.references, 1u);
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace encoder
