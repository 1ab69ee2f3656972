/* A LADSPA library with two mono modules: "nan_mono" writes NaN whenever its
   "Poison" control is above 0.5 and passes the sound through otherwise;
   "crash_mono" crashes as soon as it runs. */
#include <ladspa.h>
#include <math.h>
#include <stdlib.h>

/* The three pointers are the host's buffers, filled in by connect_port before run is called. */
typedef struct {
    LADSPA_Data* poison;
    LADSPA_Data* in;
    LADSPA_Data* out;
} NanPlugin;

static LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
    (void)d;
    (void)rate;
    /* calloc zeroes the struct, so every port pointer is null until it is connected. The rate is
       not used. */
    return calloc(1, sizeof(NanPlugin));
}

/* Port 0 is Poison and port 1 is Input. Any other index is taken as Output, matching the order of
   kPorts. */
static void connect_port(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
    NanPlugin* p = (NanPlugin*)h;
    if (port == 0)
        p->poison = data;
    else if (port == 1)
        p->in = data;
    else
        p->out = data;
}

static void run(LADSPA_Handle h, unsigned long frames) {
    NanPlugin* p = (NanPlugin*)h;
    /* The control is read once per run call, so a change takes effect from the next block. The
       default of 0 means the sound passes through. */
    const int poison = *p->poison > 0.5f;
    for (unsigned long i = 0; i < frames; ++i)
        p->out[i] = poison ? NAN : p->in[i];
}

/* This writes through a null pointer, so the module crashes the first time it runs. */
static void run_crash(LADSPA_Handle h, unsigned long frames) {
    volatile float* nowhere = NULL;
    (void)h;
    *nowhere = (float)frames;
}

static void cleanup(LADSPA_Handle h) {
    free(h);
}

/* Both modules share these three ports. Only Poison has hints: a toggle from 0 to 1 with a default
   of 0. */
static const LADSPA_PortDescriptor kPorts[] = {LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
                                               LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
                                               LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO};
static const char* const kNames[] = {"Poison", "Input", "Output"};
static const LADSPA_PortRangeHint kHints[] = {
    {LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0, 1}, {0, 0, 0}, {0, 0, 0}};

/* The two descriptors differ only in ID, label, name and run function. Functions left NULL are
   optional under LADSPA. */
static const LADSPA_Descriptor kDescriptor = {
    4242,   "nan_mono", 0,      "NaN Maker", "Kestrune tests", "none",       3,
    kPorts, kNames,     kHints, NULL,        instantiate,      connect_port, NULL,
    run,    NULL,       NULL,   NULL,        cleanup};

static const LADSPA_Descriptor kCrashDescriptor = {
    4243,      "crash_mono", 0,      "Crash On Run", "Kestrune tests", "none",       3,
    kPorts,    kNames,       kHints, NULL,           instantiate,      connect_port, NULL,
    run_crash, NULL,         NULL,   NULL,           cleanup};

/* Index 0 and index 1 each return a module, and NULL after them ends the host's list. */
const LADSPA_Descriptor* ladspa_descriptor(unsigned long index) {
    return index == 0 ? &kDescriptor : index == 1 ? &kCrashDescriptor : NULL;
}
