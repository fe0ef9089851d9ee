// The 1x skin atlas as raw pixels in read-only data, registered before main
// for CSkinAtlas::LoadBuiltIn. A start then maps the few pages its cells lie
// on instead of decoding a picture of 1200 x 2048 into ten megabytes of
// fresh memory. Linked into the planner only: the other programs start
// rarely and decode the picture when they need it.
#include "atlas_pixels.h"

#include "platform/gui/SkinAtlas.h"

// The assembler pulls the file in; naming the header's digest here is what
// tells the compiler cache that the pixels changed.
static_assert(sizeof(SKIN_ATLAS_SHA256) == 65, "the atlas header names its pixels' digest");

asm(".pushsection .rodata.skin_atlas_pixels,\"a\",@progbits\n"
    ".balign 64\n"
    "skin_atlas_pixels_begin:\n"
    ".incbin \"" SKIN_ATLAS_PIXELS_FILE "\"\n"
    "skin_atlas_pixels_end:\n"
    ".popsection\n");

extern "C" const uchar skin_atlas_pixels_begin[];
extern "C" const uchar skin_atlas_pixels_end[];

namespace {

const bool g_registered = [] {
    RegisterBuiltInSkinPixels(skin_atlas_pixels_begin, skin_atlas_pixels_end - skin_atlas_pixels_begin,
                              SKIN_ATLAS_WIDTH, SKIN_ATLAS_HEIGHT);
    return true;
}();

} // namespace
