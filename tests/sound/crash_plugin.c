/* A LADSPA library that crashes as soon as the host asks for its descriptors. */
#include <ladspa.h>
#include <stddef.h>

const LADSPA_Descriptor* ladspa_descriptor(unsigned long index) {
    volatile int* nowhere = NULL;
    *nowhere = (int)index;
    return NULL;
}
