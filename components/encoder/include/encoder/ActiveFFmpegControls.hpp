// Type library of ActiveFFmpegControls: the video encoder, decoder and logger classes,
// their dispatch interfaces in table order, their member tables and their event
// interfaces. Programs include only this header and reach the objects by dispatch
// identifier.
#pragma once

#include "comlite/typeinfo.hpp"

namespace activeffmpeg {

inline constexpr CLSID CLSID_FFEncoder = {
    0x355A6DF4, 0x4286, 0x434C, {0x97, 0x03, 0x18, 0x7A, 0x29, 0xCC, 0xD1, 0xAD}};
inline constexpr CLSID CLSID_FFDecoder = {
    0x1AA1ADFE, 0xF187, 0x47DF, {0x8F, 0xD0, 0xD8, 0x15, 0x95, 0x7E, 0x8E, 0x28}};
inline constexpr CLSID CLSID_FFLogger = {
    0xAB8EC4E1, 0x13EC, 0x4FD6, {0x81, 0xC1, 0x7C, 0xF2, 0x07, 0x1E, 0x06, 0x37}};
inline constexpr IID IID_IFFEncoder = {
    0xA48ED8B0, 0x3EDA, 0x46FE, {0xB1, 0x11, 0xFE, 0xAB, 0x83, 0x00, 0x65, 0x77}};
inline constexpr IID IID_IFFDecoder = {
    0xC0CE8C6E, 0xD39D, 0x4715, {0xA6, 0xE4, 0xBB, 0x6F, 0xB4, 0x16, 0xEF, 0xDB}};
inline constexpr IID IID_IFFLogger = {
    0x32DB3B09, 0x4370, 0x43F8, {0xBB, 0x5C, 0xFF, 0xF5, 0x2D, 0x19, 0xFA, 0xF8}};
inline constexpr IID DIID_IFFEncoderEvents = {
    0x1A593834, 0xD1C6, 0x46DE, {0x9A, 0x56, 0xEC, 0x04, 0x4E, 0x75, 0x2B, 0xEB}};
inline constexpr IID DIID_IFFLoggerEvents = {
    0x6BA50EBD, 0xD042, 0x4CFD, {0xA7, 0xC7, 0x51, 0x2C, 0xA2, 0x71, 0x1E, 0xC4}};
inline constexpr GUID LIBID_ActiveFFmpegControlsLib = {
    0x88A3E8BC, 0xB577, 0x4239, {0x96, 0x0C, 0x1F, 0xFD, 0x98, 0xEF, 0x83, 0xEE}};

inline constexpr const char* kEncoderProgId = "ActiveFFmpegControls.FFEncoder";
inline constexpr const char* kDecoderProgId = "ActiveFFmpegControls.FFDecoder";
inline constexpr const char* kLoggerProgId = "ActiveFFmpegControls.FFLogger";

// ---- the encoder ---------------------------------------------------------------------------

enum FFEncoderDispid : DISPID {
    DISPID_Ready = 202,
    DISPID_LoadLibraries = 203,
    DISPID_LastError = 222,
    DISPID_Stop = 214,
    DISPID_CloseOutput = 208,
    DISPID_OpenInput = 205,
    DISPID_OpenOutput = 207,
    DISPID_CloseInput = 210,
    DISPID_Encode = 211,
    DISPID_Unload = 204,
    DISPID_Mode = 228,
    DISPID_UnfinishedOutput = 229,
    DISPID_WrittenOutput = 230,
    DISPID_FollowInput = 231,
    DISPID_StartEncode = 232,
};

// Final status codes; every status the encoder sends ends an encoding, so all are negative.
enum FFEncoderStatus : int32_t {
    FFStatusFinished = -1,
    FFStatusStopped = -2,
    FFStatusFailed = -3,
};

// One encoding goes OpenInput -> OpenOutput -> Encode; CloseOutput and CloseInput drop
// what was opened. Every call is made on the caller's thread; Encode fires the events
// there too.
struct IFFEncoder : IDispatch {
    // True: the FFmpeg libraries are built in, so the encoder is always ready.
    virtual HRESULT get_Ready(VARIANT_BOOL* ready) = 0;
    // The libraries are built in; any folder answers True.
    virtual HRESULT LoadLibraries(BSTR* libsFolder, VARIANT_BOOL* loaded) = 0;
    // The text of the last failure of OpenInput, OpenOutput or Encode; empty when the last
    // of those succeeded.
    virtual HRESULT get_LastError(BSTR* text) = 0;
    // Asks a running encoding to stop; it ends within about a second, removes the file it was
    // writing and still sends its final status (a stop that comes once every frame is in
    // finds the video complete, and the encoding finishes). With waitForEnd True the call also
    // waits until the encoding has ended (used when the program is about to end). Nothing
    // happens when no encoding runs.
    virtual HRESULT Stop(VARIANT_BOOL waitForEnd) = 0;
    // Ends the current output: stops a running encoding and drops the opened input and
    // output.
    virtual HRESULT CloseOutput() = 0;
    // Opens the numbered bitmaps named by the pattern ("folder/%d.bmp", numbered from 1)
    // with input options ("-r 25", "-r 25 -frames 120"); decodes bitmap 1. Result: a handle
    // (0 or more), or a negative number with LastError set.
    virtual HRESULT OpenInput(BSTR pattern, BSTR options, LONG* handle) = 0;
    // Checks the output file and the output options against the opened input and prepares
    // the encoding; writes nothing. Result: 0, or a negative number with LastError set.
    virtual HRESULT OpenOutput(LONG* input, BSTR path, BSTR options, LONG* result) = 0;
    // Closes the input (and its prepared output) and sets the handle to -1.
    virtual HRESULT CloseInput(LONG* input) = 0;
    // Runs the prepared encoding and returns its final status code when it has finished,
    // stopped or failed. Fires Progress and exactly one Status on the calling thread and
    // keeps the caller's Qt event loop running meanwhile. `reserved` is ignored.
    virtual HRESULT Encode(LONG reserved, LONG* status) = 0;
    // Stops any encoding and drops everything (the program is unloading).
    virtual HRESULT Unload() = 0;
    // A setting kept for the program, which sets 2 once; it changes nothing here.
    virtual HRESULT put_Mode(LONG mode) = 0;
    virtual HRESULT get_Mode(LONG* mode) = 0;
    // The file that the encoding prepared by the last successful OpenOutput writes until it is
    // complete: a hidden name beside the output, which takes the output's name at the end. A
    // caller that may be ended before it can clean up records it to remove it later. Empty
    // before the first OpenOutput.
    virtual HRESULT get_UnfinishedOutput(BSTR* path) = 0;
    // The video file that the last encoding wrote: the output path it was given, or, when a
    // file had that name by the time the video was complete, the next free choice of it
    // (encoder/output_names.hpp), in the output's folder wherever it is by then; an existing
    // file is never replaced. A complete video that could take none of those names is kept
    // under another name beside them, given here while the status tells the failure. Empty
    // until the video is complete, and when the encoding stopped or failed otherwise.
    virtual HRESULT get_WrittenOutput(BSTR* path) = 0;
    // True while the numbered bitmaps are still being written, each whole and in order:
    // OpenInput then needs only bitmap 1 and the "-frames" count, and the encoding waits for
    // each next bitmap. Setting False says every bitmap is written; one missing then is
    // missing for good. False at first.
    virtual HRESULT put_FollowInput(VARIANT_BOOL follow) = 0;
    virtual HRESULT get_FollowInput(VARIANT_BOOL* follow) = 0;
    // Starts the prepared encoding and returns at once; Encode then waits for it and fires
    // its events, and CloseOutput before that drops it without any. Result: 0, or a negative
    // number with LastError set.
    virtual HRESULT StartEncode(LONG* result) = 0;
};

inline constexpr com::ParamInfo kLoadLibrariesParams[] = {com::inRef("LibsFolder", VT_BSTR),
                                                          com::retval("Loaded", VT_BOOL)};
inline constexpr com::ParamInfo kStopParams[] = {com::in("WaitForEnd", VT_BOOL)};
inline constexpr com::ParamInfo kOpenInputParams[] = {
    com::in("Pattern", VT_BSTR), com::in("Options", VT_BSTR), com::retval("Handle", VT_I4)};
inline constexpr com::ParamInfo kOpenOutputParams[] = {
    com::inRef("Input", VT_I4), com::in("Path", VT_BSTR), com::in("Options", VT_BSTR),
    com::retval("Result", VT_I4)};
inline constexpr com::ParamInfo kCloseInputParams[] = {com::inOut("Input", VT_I4)};
inline constexpr com::ParamInfo kEncodeParams[] = {com::in("Reserved", VT_I4),
                                                   com::retval("Status", VT_I4)};
inline constexpr com::ParamInfo kStartEncodeParams[] = {com::retval("Result", VT_I4)};

inline constexpr com::MemberInfo kFFEncoderMembers[] = {
    COM_PROPGET(DISPID_Ready, IFFEncoder, Ready, VT_BOOL, "True when the encoder can encode."),
    COM_METHOD(DISPID_LoadLibraries, IFFEncoder, LoadLibraries,
               "Loads the encoder's libraries from a folder.", kLoadLibrariesParams),
    COM_PROPGET(DISPID_LastError, IFFEncoder, LastError, VT_BSTR, "Text of the last error."),
    COM_METHOD(DISPID_Stop, IFFEncoder, Stop, "Stops the running encoding.", kStopParams),
    COM_METHOD(DISPID_CloseOutput, IFFEncoder, CloseOutput, "Ends the current output.",
               com::noParams),
    COM_METHOD(DISPID_OpenInput, IFFEncoder, OpenInput, "Opens the numbered input bitmaps.",
               kOpenInputParams),
    COM_METHOD(DISPID_OpenOutput, IFFEncoder, OpenOutput, "Prepares the output file.",
               kOpenOutputParams),
    COM_METHOD(DISPID_CloseInput, IFFEncoder, CloseInput, "Closes the input.", kCloseInputParams),
    COM_METHOD(DISPID_Encode, IFFEncoder, Encode, "Runs the whole encoding.", kEncodeParams),
    COM_METHOD(DISPID_Unload, IFFEncoder, Unload, "Releases the encoder.", com::noParams),
    COM_PROPPUT(DISPID_Mode, IFFEncoder, Mode, VT_I4, "Encoder mode."),
    COM_PROPGET(DISPID_Mode, IFFEncoder, Mode, VT_I4, "Encoder mode."),
    COM_PROPGET(DISPID_UnfinishedOutput, IFFEncoder, UnfinishedOutput, VT_BSTR,
                "The file the prepared encoding writes until it is complete."),
    COM_PROPGET(DISPID_WrittenOutput, IFFEncoder, WrittenOutput, VT_BSTR,
                "The video file the last encoding wrote."),
    COM_PROPPUT(DISPID_FollowInput, IFFEncoder, FollowInput, VT_BOOL,
                "True while the input bitmaps are still being written."),
    COM_PROPGET(DISPID_FollowInput, IFFEncoder, FollowInput, VT_BOOL,
                "True while the input bitmaps are still being written."),
    COM_METHOD(DISPID_StartEncode, IFFEncoder, StartEncode,
               "Starts the encoding; Encode waits for it.", kStartEncodeParams),
};

inline constexpr com::InterfaceInfo kFFEncoderInterface{"IFFEncoder", IID_IFFEncoder,
                                                        kFFEncoderMembers};

// Events of the encoder, fired on the thread that called Encode.
enum FFEncoderEventDispid : DISPID {
    DISPID_Progress = 1,
    DISPID_Status = 2,
};

// A sink may implement this and serve Invoke with com::invoke over kFFEncoderEventsInterface.
struct IFFEncoderEvents : IDispatch {
    // frames: output frames written; done and total: microseconds of output video written
    // and in all. done / total rises to 1.
    virtual HRESULT Progress(LONG frames, LONGLONG done, LONGLONG total) = 0;
    // Sent once when an encoding ends: code is an FFEncoderStatus, frames the output frames
    // written, message the status or error text.
    virtual HRESULT Status(LONG code, LONG frames, VARIANT_BOOL isError, BSTR message) = 0;
};

inline constexpr com::ParamInfo kProgressParams[] = {
    com::in("Frames", VT_I4), com::in("Done", VT_I8), com::in("Total", VT_I8)};
inline constexpr com::ParamInfo kStatusParams[] = {com::in("Code", VT_I4), com::in("Frames", VT_I4),
                                                   com::in("IsError", VT_BOOL),
                                                   com::in("Message", VT_BSTR)};

inline constexpr com::MemberInfo kFFEncoderEventMembers[] = {
    COM_METHOD(DISPID_Progress, IFFEncoderEvents, Progress, "Encoding progress.", kProgressParams),
    COM_METHOD(DISPID_Status, IFFEncoderEvents, Status, "Final status of an encoding.",
               kStatusParams),
};

inline constexpr com::InterfaceInfo kFFEncoderEventsInterface{
    "IFFEncoderEvents", DIID_IFFEncoderEvents, kFFEncoderEventMembers, true};

// ---- the decoder ---------------------------------------------------------------------------

enum FFDecoderDispid : DISPID {
    DISPID_DecoderUnload = 204,
    DISPID_DecoderClose = 206,
};

// Nothing is decoded through this class in this build; the program only closes and
// releases it when it unloads.
struct IFFDecoder : IDispatch {
    virtual HRESULT Close() = 0;
    virtual HRESULT Unload() = 0;
};

inline constexpr com::MemberInfo kFFDecoderMembers[] = {
    COM_METHOD(DISPID_DecoderClose, IFFDecoder, Close, "Closes the decoder's input.",
               com::noParams),
    COM_METHOD(DISPID_DecoderUnload, IFFDecoder, Unload, "Releases the decoder.", com::noParams),
};

inline constexpr com::InterfaceInfo kFFDecoderInterface{"IFFDecoder", IID_IFFDecoder,
                                                        kFFDecoderMembers};

// ---- the logger ----------------------------------------------------------------------------

enum FFLoggerDispid : DISPID {
    DISPID_LoggerEnabled = 202,
    DISPID_LoggerLevel = 203,
};

// Log levels: a message is sent when its level is at most the logger's Level.
enum FFLogLevel : int32_t {
    FFLogQuiet = 0,
    FFLogError = 1,
    FFLogWarning = 2,
    FFLogInfo = 3,
    FFLogVerbose = 4,
    FFLogDebug = 5,
};

// Passes the texts of this library's encoders (their failures and final statuses) to the
// program through its Log event, on the thread of the encoder's call.
struct IFFLogger : IDispatch {
    virtual HRESULT put_Level(LONG level) = 0;
    virtual HRESULT get_Level(LONG* level) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
};

inline constexpr com::MemberInfo kFFLoggerMembers[] = {
    COM_PROPPUT(DISPID_LoggerLevel, IFFLogger, Level, VT_I4, "Highest level sent."),
    COM_PROPGET(DISPID_LoggerLevel, IFFLogger, Level, VT_I4, "Highest level sent."),
    COM_PROPPUT(DISPID_LoggerEnabled, IFFLogger, Enabled, VT_BOOL, "Sends Log events."),
    COM_PROPGET(DISPID_LoggerEnabled, IFFLogger, Enabled, VT_BOOL, "Sends Log events."),
};

inline constexpr com::InterfaceInfo kFFLoggerInterface{"IFFLogger", IID_IFFLogger,
                                                       kFFLoggerMembers};

enum FFLoggerEventDispid : DISPID {
    DISPID_Log = 1,
};

struct IFFLoggerEvents : IDispatch {
    // level: an FFLogLevel; source: the class that logged ("FFEncoder"); text: the message.
    virtual HRESULT Log(LONG level, BSTR source, BSTR text) = 0;
};

inline constexpr com::ParamInfo kLogParams[] = {com::in("Level", VT_I4), com::in("Source", VT_BSTR),
                                                com::in("Text", VT_BSTR)};

inline constexpr com::MemberInfo kFFLoggerEventMembers[] = {
    COM_METHOD(DISPID_Log, IFFLoggerEvents, Log, "A logged text.", kLogParams),
};

inline constexpr com::InterfaceInfo kFFLoggerEventsInterface{
    "IFFLoggerEvents", DIID_IFFLoggerEvents, kFFLoggerEventMembers, true};

}  // namespace activeffmpeg
