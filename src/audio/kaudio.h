// Kestrune audio library: a small handle-based API over FFmpeg, libopenmpt,
// FluidSynth, libcdio, SoundTouch and SDL2.
//
// Every handle is a nonzero 32-bit number; 0 means "none" and every call on a
// handle that does not exist (or is of the other kind) fails harmlessly and
// sets the thread's error code. All functions may be called from any thread;
// callbacks (syncs, DSP procedures, download status) are made on library
// threads, never on the caller's thread, and must only post their results.
//
// Sample format: every decoder delivers interleaved signed 16-bit samples.
// Positions and lengths are in bytes of that format (frames * channels * 2).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ka {

using Handle = uint32_t; // channel, stream, music or recording
using HFX = uint32_t;    // effect on a channel
using HSYNC = uint32_t;  // sync on a channel
using HDSP = uint32_t;   // DSP procedure on a channel

// ---------------------------------------------------------------- errors
enum Error : int {
    ERROR_OK = 0,
    ERROR_MEM = 1,
    ERROR_FILEOPEN = 2,
    ERROR_DRIVER = 3,
    ERROR_HANDLE = 5,
    ERROR_FORMAT = 6,
    ERROR_POSITION = 7,
    ERROR_INIT = 8,
    ERROR_START = 9,
    ERROR_ALREADY = 14,
    ERROR_NOTAUDIO = 17,
    ERROR_NOCHAN = 18,
    ERROR_ILLTYPE = 19,
    ERROR_ILLPARAM = 20,
    ERROR_NOTAVAIL = 37,
    ERROR_DECODE = 38,
    ERROR_FILEFORM = 41,
    ERROR_UNSTREAMABLE = 42,
    ERROR_TIMEOUT = 40,
    ERROR_NONET = 32,
    ERROR_PROTOCOL = 44,
    ERROR_UNKNOWN = -1,
};

// Last error of the calling thread.
int ErrorGetCode();

// ---------------------------------------------------------------- engine
constexpr uint32_t VERSION = 0x02040000; // high word 0x0204: callers check it
uint32_t GetVersion();

// Device 0 is the silent device that consumes samples in real time;
// devices 1.. are SDL's output devices (1 = the system default).
struct DeviceInfo {
    std::string name;
    std::string driver;
    bool enabled = false;
    bool isDefault = false;
};
bool GetDeviceInfo(int device, DeviceInfo* info); // false past the last device

bool Init(int device, int freq, uint32_t flags = 0);
bool Free();
bool Stop();    // stops every channel's output
bool Start();   // resumes output after Stop
float GetCPU(); // library's CPU load, percent of one core

enum Config : int {
    CONFIG_BUFFER = 0,        // output buffer length, ms
    CONFIG_NET_TIMEOUT = 11,  // ms
    CONFIG_NET_PREBUF = 15,   // percent
    CONFIG_NET_PROXY = 17,    // text (SetConfigPtr): "user:pass@host:port" or empty
    CONFIG_NET_PLAYLIST = 21, // 0: never, 1: follow playlist addresses in StreamCreateURL
    CONFIG_WMA_VIDEO = 0x10105,
    CONFIG_MP4_VIDEO = 0x10700,
};
bool SetConfig(int option, uint32_t value);
uint32_t GetConfig(int option);
bool SetConfigPtr(int option, const std::string& value);
std::string GetConfigPtr(int option);

// ---------------------------------------------------------------- flags
constexpr uint32_t SAMPLE_MONO = 0x2;
constexpr uint32_t SAMPLE_FLOAT = 0x100; // never honoured: decoders give 16-bit
constexpr uint32_t SAMPLE_LOOP = 0x4;
constexpr uint32_t STREAM_PRESCAN = 0x20000;
constexpr uint32_t STREAM_AUTOFREE = 0x40000;
constexpr uint32_t STREAM_DECODE = 0x200000; // decoding channel: read with ChannelGetData
constexpr uint32_t STREAM_BLOCK = 0x100000;
constexpr uint32_t STREAM_STATUS = 0x800000;
constexpr uint32_t MUSIC_RAMP = 0x200;
constexpr uint32_t MUSIC_RAMPS = 0x400;
constexpr uint32_t MUSIC_SURROUND = 0x800;
constexpr uint32_t MUSIC_SURROUND2 = 0x1000;
constexpr uint32_t MUSIC_FT2MOD = 0x2000;
constexpr uint32_t MUSIC_PT1MOD = 0x4000;
constexpr uint32_t MUSIC_PRESCAN = 0x20000;
constexpr uint32_t MUSIC_STOPBACK = 0x80000;
constexpr uint32_t MUSIC_DECODE = STREAM_DECODE;
constexpr uint32_t FX_FREESOURCE =
    0x10000; // TempoCreate: freeing the tempo stream frees its source

// ---------------------------------------------------------------- opening
// Each opener returns 0 when the name is not of its kind (error code set).
Handle StreamCreateFile(const std::string& path, uint64_t offset, uint64_t length, uint32_t flags);
Handle MusicLoad(const std::string& path, uint64_t offset, uint64_t length, uint32_t flags,
                 int freq);
Handle MidiStreamCreateFile(const std::string& path, uint64_t offset, uint64_t length,
                            uint32_t flags, int freq);
// Status procedure of StreamCreateURL: called with the server's header text and
// length 0 once connected, and with downloaded data (may be ignored).
using DownloadProc = std::function<void(const void* buffer, uint32_t length)>;
Handle StreamCreateURL(const std::string& url, uint64_t offset, uint32_t flags,
                       DownloadProc proc = {});
Handle TempoCreate(Handle decodingChannel, uint32_t flags);
// Audio CD: drive index as in CDDriveIndex, track counted from 0.
Handle CDStreamCreate(int drive, int track, uint32_t flags);
Handle CDStreamCreateFile(const std::string& cdaPath, uint32_t flags);

bool StreamFree(Handle h);
bool MusicFree(Handle h);

// ---------------------------------------------------------------- control
enum Active : uint32_t {
    ACTIVE_STOPPED = 0,
    ACTIVE_PLAYING = 1,
    ACTIVE_STALLED = 2,
    ACTIVE_PAUSED = 3,
};
bool ChannelPlay(Handle h, bool restart);
bool ChannelPause(Handle h);
bool ChannelStop(Handle h);
// Gapless hand-over: `next` decodes ahead now and starts on the output at the
// frame after `current`'s last one. Until then it reports ACTIVE_PAUSED.
// Stopping or freeing either channel cancels it; one hand-over at a time.
bool ChannelPlayAfter(Handle next, Handle current);
uint32_t ChannelIsActive(Handle h);

// ---------------------------------------------------------------- position
constexpr uint32_t POS_BYTE = 0;
constexpr uint32_t POS_MUSIC_ORDER = 1;
struct ChannelInfo {
    uint32_t freq = 0;  // sample rate, Hz
    uint32_t chans = 0; // channel count
    uint32_t flags = 0;
    uint32_t ctype = 0; // one of CTYPE_*
    std::string filename;
};
constexpr uint32_t CTYPE_STREAM = 0x10000;
constexpr uint32_t CTYPE_STREAM_TEMPO = 0x1f200;
constexpr uint32_t CTYPE_MUSIC = 0x20000;
constexpr uint32_t CTYPE_STREAM_MIDI = 0x10d00;
constexpr uint32_t CTYPE_STREAM_CD = 0x10200;
constexpr uint32_t CTYPE_RECORD = 0x10001;
bool ChannelGetInfo(Handle h, ChannelInfo* info);
int64_t ChannelGetLength(Handle h, uint32_t mode = POS_BYTE); // -1 on error / unknown
int64_t ChannelGetPosition(Handle h, uint32_t mode = POS_BYTE);
bool ChannelSetPosition(Handle h, int64_t pos, uint32_t mode = POS_BYTE);
double ChannelBytes2Seconds(Handle h, int64_t bytes); // < 0 on error
int64_t ChannelSeconds2Bytes(Handle h, double seconds);

constexpr uint32_t FILEPOS_CURRENT = 0;
constexpr uint32_t FILEPOS_DOWNLOAD = 1;
constexpr uint32_t FILEPOS_END = 2;
constexpr uint32_t FILEPOS_START = 3;
int64_t StreamGetFilePosition(Handle h, uint32_t mode); // -1 when unknown

// ---------------------------------------------------------------- attributes
enum Attrib : uint32_t {
    ATTRIB_FREQ = 1,              // playback rate, Hz
    ATTRIB_VOL = 2,               // 0..1
    ATTRIB_PAN = 3,               // -1..1
    ATTRIB_TEMPO = 0x10000,       // tempo stream: percent change, -95..5000
    ATTRIB_TEMPO_PITCH = 0x10001, // semitones, -60..60
    ATTRIB_TEMPO_FREQ = 0x10002,  // tempo stream: sample rate, Hz
};
bool ChannelSetAttribute(Handle h, uint32_t attrib, float value);
bool ChannelGetAttribute(Handle h, uint32_t attrib, float* value);

// ---------------------------------------------------------------- data
constexpr uint32_t DATA_AVAILABLE = 0;
constexpr uint32_t DATA_FFT256 = 0x80000000;
constexpr uint32_t DATA_FFT512 = 0x80000001;
constexpr uint32_t DATA_FFT1024 = 0x80000002;
constexpr uint32_t DATA_FFT2048 = 0x80000003; // 1024 float magnitudes
constexpr uint32_t DATA_FFT4096 = 0x80000004;
constexpr uint32_t DATA_FFT_INDIVIDUAL = 0x10;
constexpr uint32_t DATA_FFT_NOWINDOW = 0x20;
constexpr uint32_t DATA_FFT_REMOVEDC = 0x40;
// length = byte count of 16-bit samples wanted, or a DATA_FFT* flag word.
// A playing channel returns what is being heard now (after effects and DSP,
// before volume and pan) without consuming it; a decoding channel decodes
// and advances. Returns the bytes written, or -1 (error code set).
int32_t ChannelGetData(Handle h, void* buffer, uint32_t length);
// Left level in the low 16 bits, right in the high 16 bits, each 0..32768.
// 0xFFFFFFFF on error.
uint32_t ChannelGetLevel(Handle h);

// ---------------------------------------------------------------- tags
constexpr uint32_t TAG_ID3 = 0;
constexpr uint32_t TAG_ID3V2 = 1;
constexpr uint32_t TAG_OGG = 2;
constexpr uint32_t TAG_HTTP = 3;
constexpr uint32_t TAG_ICY = 4;
constexpr uint32_t TAG_META = 5;
constexpr uint32_t TAG_MUSIC_NAME = 0x10000;
constexpr uint32_t TAG_MUSIC_MESSAGE = 0x10001;
constexpr uint32_t TAG_MUSIC_INST = 0x10100;   // + instrument number
constexpr uint32_t TAG_MUSIC_SAMPLE = 0x10300; // + sample number
// A text (META, MUSIC_*) is one element; a list (HTTP, ICY, OGG) is several.
// false when the channel has no such tags.
bool ChannelGetTags(Handle h, uint32_t tag, std::vector<std::string>* out);
// Tag formatting: "%ARTI", "%TITL", "%ALBM", "%GNRE", "%YEAR", "%TRCK",
// "%CMNT", plus literal text; fields the file lacks come out empty.
std::string TagsRead(Handle h, const std::string& format);

// ---------------------------------------------------------------- syncs
constexpr uint32_t SYNC_POS = 0;
constexpr uint32_t SYNC_END = 2;
constexpr uint32_t SYNC_META = 4;
constexpr uint32_t SYNC_FREE = 8;
constexpr uint32_t SYNC_STALL = 6;
// The output device could not be opened again for the channel: the channel
// is stopped; data is the error code (ERROR_DRIVER).
constexpr uint32_t SYNC_DEV_FAIL = 14;
constexpr uint32_t SYNC_ONETIME = 0x80000000;
// Called on a library thread (never the caller's), once per event.
using SyncProc = std::function<void(HSYNC sync, Handle channel, uint32_t data)>;
HSYNC ChannelSetSync(Handle h, uint32_t type, uint64_t param, SyncProc proc);
bool ChannelRemoveSync(Handle h, HSYNC sync);

// ---------------------------------------------------------------- DSP procedures
// Called on the decoding thread with interleaved float samples (-1..1) that it
// may change in place; runs after effects of higher priority.
using DspProc = std::function<void(HDSP dsp, Handle channel, float* samples, uint32_t frames,
                                   uint32_t chans, uint32_t rate)>;
HDSP ChannelSetDSP(Handle h, DspProc proc, int priority);
bool ChannelRemoveDSP(Handle h, HDSP dsp);

// ---------------------------------------------------------------- effects
enum FXType : uint32_t {
    FX_DX8_COMPRESSOR = 1,
    FX_DX8_REVERB = 8,
    FX_BFX_PEAKEQ = 0x10004,
    FX_BFX_DAMP = 0x10008,
};
constexpr int BFX_CHANALL = -1;
struct PeakEqParams { // one effect holds many bands; lBand selects one
    int lBand = 0;
    float fBandwidth = 1; // octaves
    float fQ = 0;         // used when fBandwidth is 0
    float fCenter = 1000; // Hz
    float fGain = 0;      // dB
    int lChannel = BFX_CHANALL;
};
struct CompressorParams {
    float fGain = 0;        // dB, -60..60
    float fAttack = 10;     // ms
    float fRelease = 200;   // ms
    float fThreshold = -20; // dB
    float fRatio = 3;
    float fPredelay = 4; // ms
};
struct ReverbParams {
    float fInGain = 0;        // dB, -96..0
    float fReverbMix = 0;     // dB, -96..0
    float fReverbTime = 1000; // ms
    float fHighFreqRTRatio = 0.001f;
};
struct DampParams {
    float fTarget = 30000; // target level, 0..32768
    float fQuiet = 800;    // level below which no gain is applied
    float fRate = 0.02f;   // amplification adjustment rate
    float fGain = 1;       // current gain
    float fDelay = 0.5f;   // seconds before gain changes
    int lChannel = BFX_CHANALL;
};
// Effects run in descending priority order; freed with their channel.
HFX ChannelSetFX(Handle h, uint32_t type, int priority);
bool ChannelRemoveFX(Handle h, HFX fx);
// params points at the struct of the effect's type.
bool FXSetParameters(HFX fx, const void* params);
bool FXGetParameters(HFX fx, void* params); // PeakEq: set lBand first

// ---------------------------------------------------------------- CD
bool CDDoorIsOpen(int drive);
constexpr uint32_t CD_DOOR_CLOSE = 0;
constexpr uint32_t CD_DOOR_OPEN = 1;
bool CDDoor(int drive, uint32_t action);
constexpr uint32_t CDID_CDTEXT = 5;
constexpr uint32_t CDID_CDDB = 2;
std::vector<std::string> CDGetID(int drive, uint32_t id); // CD-TEXT: "TITLE1=..." lines
int CDGetTracks(int drive);                               // -1 when no disc
int64_t CDGetTrackLength(int drive, int track);           // bytes, -1 on error

// ---------------------------------------------------------------- MIDI
using HSOUNDFONT = uint32_t;
HSOUNDFONT MidiFontInit(const std::string& sf2Path);
bool MidiFontFree(HSOUNDFONT font);
// Sets the soundfont used by every MIDI stream opened from now on (handle 0 =
// the channel argument is ignored, the default for all streams).
bool MidiStreamSetFonts(Handle h, HSOUNDFONT font);

// ================================================================ recording and encoding
// Capture goes through SDL's capture devices; encoders are fed by a channel
// (a decoding channel as it is read, a playing channel as it is decoded, a
// recording as it captures).

// ---------------------------------------------------------------- recording
constexpr uint32_t RECORD_PAUSE = 0x8000; // RecordStart: created paused, ChannelPlay starts it
constexpr uint32_t INPUT_OFF = 0x10000;
constexpr uint32_t INPUT_ON = 0x20000;
constexpr uint32_t INPUT_TYPE_MASK = 0xff000000;
constexpr uint32_t INPUT_TYPE_UNDEF = 0x00000000;
constexpr uint32_t INPUT_TYPE_DIGITAL = 0x01000000;
constexpr uint32_t INPUT_TYPE_LINE = 0x02000000;
constexpr uint32_t INPUT_TYPE_MIC = 0x03000000;
constexpr uint32_t INPUT_TYPE_WAVE = 0x08000000;
constexpr uint32_t INPUT_TYPE_ANALOG = 0x0a000000;
// device -1 is the default capture device. The inputs of the recording
// device are SDL's capture devices; exactly one is switched on at a time.
bool RecordInit(int device);
bool RecordFree();
bool RecordGetInputName(int input, std::string* name); // false past the last input
// Switch state and type bits of an input; 0xFFFFFFFF on error. volume may be null.
uint32_t RecordGetInput(int input, float* volume);
// flags: 0 (no switch change), INPUT_ON or INPUT_OFF; volume < 0 leaves it.
bool RecordSetInput(int input, uint32_t flags, float volume);
// Called on a library thread with each block of 16-bit captured samples;
// returning false ends the recording. May be empty.
using RecordProc = std::function<bool(Handle h, const void* buffer, uint32_t length)>;
// A recording channel: ChannelPlay / ChannelPause / ChannelStop /
// ChannelIsActive / ChannelGetInfo / ChannelGetLevel / StreamFree work on it.
Handle RecordStart(int freq, int chans, uint32_t flags, RecordProc proc);

// ---------------------------------------------------------------- encoding
using HENCODE = uint32_t;
constexpr uint32_t ENCODE_NOHEAD = 0x1; // external encoders get raw samples, no WAV header
constexpr uint32_t ENCODE_FP_8BIT = 0x2;
constexpr uint32_t ENCODE_FP_16BIT = 0x4;
constexpr uint32_t ENCODE_FP_24BIT = 0x6;
constexpr uint32_t ENCODE_FP_32BIT = 0x8;
constexpr uint32_t ENCODE_PCM = 0x40;         // write a WAV file; command[0] is its path
constexpr uint32_t ENCODE_AUTOFREE = 0x40000; // the encoder ends when its channel is freed
// Starts an encoder fed by the channel's sound from now on. Without
// ENCODE_PCM, command is the argument vector of an external program (found
// on PATH, never through a shell) that reads a WAV stream on its standard
// input. The FP flags choose the sample width (default 16-bit). 0 on failure
// (ERROR_FILEOPEN: the file cannot be written or the program not started).
HENCODE EncodeStart(Handle h, const std::vector<std::string>& command, uint32_t flags);
// A codec of FFmpeg that the WAV container holds (the "system codec" choice).
struct WavCodec {
    std::string name;        // FFmpeg encoder name, "pcm_mulaw"
    std::string description; // for the codec dialog
};
std::vector<WavCodec> EncodeGetWavCodecs();
// A WAV file written through libavformat with the given codec.
HENCODE EncodeStartCodecFile(Handle h, const std::string& codec, uint32_t flags,
                             const std::string& path);
// 0 stopped, 1 running; h is an encoder or a channel (any of its encoders).
uint32_t EncodeIsActive(uint32_t h);
// Closes the encoder (or all of a channel's): the file is complete and an
// external program has exited when this returns.
bool EncodeStop(uint32_t h);
// Disc images (cue/bin, toc, nrg): a track counted from 0, the track count
// (-1 when the image cannot be read) and CD-TEXT as CDGetID gives it.
Handle CDStreamCreateImage(const std::string& image, int track, uint32_t flags);
int CDImageGetTracks(const std::string& image);
std::vector<std::string> CDImageGetText(const std::string& image);
int64_t CDImageGetTrackLength(const std::string& image, int track); // bytes, -1 on error

// Whether an external encoder program is found on PATH.
bool EncodeProgramFound(const std::string& program);

} // namespace ka
