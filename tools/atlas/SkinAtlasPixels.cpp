// The 1x skin atlas, embedded as raw pixels in the program's read-only data.
// A start then maps the few pages its cells lie on instead of decoding a
// picture of 1200 x 2048 into ten megabytes of fresh memory, which was most
// of the time before the first window appeared.
#include "atlas_pixels.h"

#include <QtGlobal>

// The assembler pulls the file in; the header's digest is what tells the
// compiler cache that it changed.
static_assert(sizeof(SKIN_ATLAS_SHA256) == 65, "the atlas header names its pixels' digest");

asm(".pushsection .rodata.skin_atlas_pixels,\"a\",@progbits\n"
    ".balign 64\n"
    "skin_atlas_pixels_begin:\n"
    ".incbin \"" SKIN_ATLAS_PIXELS_FILE "\"\n"
    "skin_atlas_pixels_end:\n"
    ".popsection\n");

extern "C" const uchar skin_atlas_pixels_begin[];
extern "C" const uchar skin_atlas_pixels_end[];

bool BuiltInSkinPixels(const uchar** pixels, int* width, int* height)
{
    constexpr qsizetype kBytes = qsizetype(SKIN_ATLAS_WIDTH) * SKIN_ATLAS_HEIGHT * 4;
    if (skin_atlas_pixels_end - skin_atlas_pixels_begin != kBytes)
        return false;
    *pixels = skin_atlas_pixels_begin;
    *width = SKIN_ATLAS_WIDTH;
    *height = SKIN_ATLAS_HEIGHT;
    return true;
}
