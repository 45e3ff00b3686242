/*
 * Picks a font file by trying its sources in a fixed order and testing that the result can be
 * read. Each lookup loads its own fontconfig configuration and destroys it again, so nothing is
 * kept from one call to the next.
 */
#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace kit::gfx {
namespace {

bool readable(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

// The file fontconfig picks for the family, when that really is the family
// (fontconfig answers every request with some font).
std::string fontconfigFile(const char* family) {
    std::string result;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern) {
        FcConfigDestroy(config);
        return result;
    }
    // The configured rules and the defaults have to be in the pattern before it is matched.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &status);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        // Both strings belong to match, so the path is copied into result before match is
        // destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char*>(name), family) == 0)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
}

} // namespace

std::string findFontFile(const char* family, const char* knownPath) {
    // An unreadable choice ends the search with an empty result instead of falling back. A
    // variable set to nothing counts as unset.
    if (const char* chosen = std::getenv("QL470_FONT"); chosen && *chosen)
        return readable(chosen) ? std::string(chosen) : std::string();
    std::string file = fontconfigFile(family);
    if (readable(file))
        return file;
    if (readable(knownPath))
        return knownPath;
    return {};
}

} // namespace kit::gfx
