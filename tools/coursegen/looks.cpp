/*
 * Builds the table of looks and hands it out by name, together with the SVG ground patterns that
 * the looks refer to by id. The table is made on the first call of findLook or lookNames and then
 * stays unchanged until the program ends, so a pointer from findLook can be kept. A look's name is
 * also the key by which the scenery code picks its layers, and its fill must match a pattern id in
 * kPatterns. Renaming either means changing both sides.
 */
#include "looks.h"

#include "paint.h"

namespace coursegen {

namespace {

// Each entry is filled by position, in the order in which Look declares its fields. Many
// neighbours are plain strings, so two swapped colours would still compile. In the meadow entry,
// 0.75 after the haze is the cloudiness, 38 and 18 are the sun's height and radius, and the
// closing 1 is markWidth.
std::vector<Look> makeLooks() {
    std::vector<Look> v;
    // Meadow: a clear day over farmland.
    v.push_back({"meadow", {{0, "#219ebc"}, {0.75, "#8ecae6"}}, "#8ecae6", 0.75, "#f1faee",
                 mix("#f1faee", "#8ecae6", 0.35), "#ffb703", 38, 18, false,
                 "earth", "#558b2f", "#4e3a2b", "#7cb342", "#33691e", "#9ccc65", "2 3", 1});
    // Forest: a cool morning under snowy peaks.
    const std::string forestHaze = mix("#8ecae6", "#f1faee", 0.35);
    // The haze is both the last sky stop and the haze field, so distance layers fade into the very
    // colour behind them. The stop at 0.8 lies 192 px down the 240 px art.
    v.push_back({"forest", {{0, mix("#219ebc", "#023047", 0.12)}, {0.8, forestHaze}}, forestHaze, 0.6, "#f1faee",
                 mix("#f1faee", "#8ecae6", 0.45), mix("#ffb703", "#f1faee", 0.2), 34,
                 16, false, "loam", "#33691e", "#3e2e22", "#558b2f", mix("#33691e", "#023047", 0.45), mix("#fb8500", "#6b4f3a", 0.2),
                 "1.5 5", 1.3});
    // Quarry: a dusty, warm haze.
    const std::string quarryHaze = mix("#8ecae6", "#ffb703", 0.18);
    v.push_back({"quarry", {{0, "#219ebc"}, {0.75, quarryHaze}}, quarryHaze, 0.55, "#f1faee",
                 mix("#f1faee", quarryHaze, 0.35), mix("#ffb703", "#f1faee", 0.25), 40,
                 18, false, "strata", "#4e3a2b", "#3e2e22", "#c9b79c", "#4e3a2b", "#8d99ae", "1.5 4", 1.4});
    // Canyon: red rock under a hot, pale sky.
    const std::string canyonHaze = mix("#ffb703", "#f1faee", 0.55);
    v.push_back({"canyon", {{0, mix("#219ebc", "#023047", 0.1)}, {0.75, canyonHaze}}, canyonHaze, 0.3, "#f1faee",
                 mix("#f1faee", "#ffb703", 0.3), mix("#ffb703", "#f1faee", 0.55), 32,
                 22, false, "sandstone", mix("#6b4f3a", "#e63946", 0.25), "#4e3a2b", mix("#fb8500", "#f1faee", 0.4), "#4e3a2b",
                 mix("#6b4f3a", "#fb8500", 0.45), "3 5", 1});
    // Dusk: the city with its lights coming on, the sun low behind the blocks.
    const std::string duskHaze = mix("#e63946", "#fb8500", 0.6);
    // Here the haze is the third stop, 180 px down, and the sky goes on to amber below it. The
    // sun's disc spans 112 to 172 px, low enough for the blocks of duskScenery to rise in front of
    // it.
    v.push_back({"dusk",
                 {{0, "#023047"}, {0.45, mix("#023047", "#e63946", 0.5)}, {0.75, duskHaze}, {1, "#ffb703"}},
                 duskHaze, 0.4, mix("#f1faee", "#e63946", 0.35), mix("#023047", "#e63946", 0.45),
                 mix("#ffb703", "#fb8500", 0.25), 142, 30, true, "concrete", "#2b2d42", "#2b2d42",
                 "#8d99ae", "#023047", "#ffb703", "6 6", 0.9});
    return v;
}

// A static inside the function is built on first use, so the table is ready even if another file's
// static initialiser asks for a look.
const std::vector<Look>& looks() {
    static const std::vector<Look> all = makeLooks();
    return all;
}

}  // namespace

// The match is exact, case included. The pointer leads into the shared table, so the caller must
// not delete it.
const Look* findLook(const std::string& name) {
    for (const Look& l : looks())
        if (l.name == name) return &l;
    return nullptr;
}

std::string lookNames() {
    std::string s;
    // The separator goes before each name but the first, which leaves no trailing comma to strip.
    for (const Look& l : looks()) s += (s.empty() ? "" : ", ") + l.name;
    return s;
}

// The extern declaration in looks.h gives this constant external linkage; without that include it
// would be private to this file. Lines that cross a tile start and end at the same height, as
// earth's wave does at y 14 for x 0 and x 60, so that repeats join without a step.
const char* const kPatterns = R"(<defs>
<pattern id="earth" width="60" height="40" patternUnits="userSpaceOnUse">
<rect width="60" height="40" fill="#6b4f3a"/>
<path d="M0 14 Q15 10 30 14 T60 14" fill="none" stroke="#5c4332" stroke-width="3"/>
<path d="M0 32 Q15 35 30 32 T60 32" fill="none" stroke="#5c4332" stroke-width="2"/>
<ellipse cx="10" cy="24" rx="3.2" ry="2.2" fill="#4e3a2b"/><ellipse cx="41" cy="6" rx="2.4" ry="1.6" fill="#4e3a2b"/>
<ellipse cx="50" cy="24" rx="2.2" ry="1.5" fill="#8d99ae"/><ellipse cx="25" cy="38" rx="1.8" ry="1.2" fill="#8d99ae"/>
</pattern>
<pattern id="loam" width="64" height="44" patternUnits="userSpaceOnUse">
<rect width="64" height="44" fill="#54402f"/>
<path d="M0 12 C10 16 18 8 30 13 S52 18 64 12" fill="none" stroke="#6b4f3a" stroke-width="2.4"/>
<path d="M6 20 Q12 30 8 40 M40 16 Q46 26 42 34 Q40 38 44 44" fill="none" stroke="#3e2e22" stroke-width="1.6"/>
<ellipse cx="24" cy="30" rx="3" ry="2" fill="#8d99ae"/><ellipse cx="56" cy="36" rx="2.2" ry="1.4" fill="#8d99ae"/>
<ellipse cx="52" cy="4" rx="2.6" ry="1.6" fill="#3e2e22"/><ellipse cx="16" cy="4" rx="1.8" ry="1.2" fill="#c98a00"/>
</pattern>
<pattern id="strata" width="90" height="48" patternUnits="userSpaceOnUse">
<rect width="90" height="48" fill="#8a6a4c"/>
<path d="M0 10 L30 8 L60 11 L90 10 V22 L60 23 L30 21 L0 22 Z" fill="#6b4f3a"/>
<path d="M0 34 L22 36 L55 33 L90 34 V44 L55 43 L22 45 L0 44 Z" fill="#4e3a2b"/>
<path d="M18 24 L24 30 M64 12 L70 20 M40 38 L44 46" stroke="#4e3a2b" stroke-width="1.4"/>
<rect x="72" y="26" width="8" height="5" rx="1" fill="#8d99ae"/><rect x="8" y="2" width="6" height="4" rx="1" fill="#8d99ae"/>
</pattern>
<pattern id="sandstone" width="96" height="36" patternUnits="userSpaceOnUse">
<rect width="96" height="36" fill="#ac6720"/>
<path d="M0 8 C24 6 48 10 96 8 V14 C60 16 30 12 0 14 Z" fill="#c4803c"/>
<path d="M0 24 C30 26 60 22 96 24 V31 C64 29 34 33 0 31 Z" fill="#8c5528"/>
<path d="M20 15 L24 22 M70 2 L73 7 M54 31 L58 36" stroke="#8c5528" stroke-width="1.3"/>
<ellipse cx="84" cy="18" rx="3" ry="1.8" fill="#c4803c"/>
</pattern>
<pattern id="concrete" width="48" height="24" patternUnits="userSpaceOnUse">
<rect width="48" height="24" fill="#4f566b"/>
<path d="M0 0.5 H48 M0 12.5 H48 M12 0 V12 M36 12 V24" stroke="#2b2d42" stroke-width="1.4"/>
<rect x="2" y="3" width="8" height="2" fill="#5c637a"/><rect x="26" y="15" width="8" height="2" fill="#5c637a"/>
</pattern>
<pattern id="rock" width="48" height="40" patternUnits="userSpaceOnUse">
<rect width="48" height="40" fill="#8d99ae"/>
<path d="M0 20 H48 M24 0 V20 M10 20 V40 M38 20 V40" stroke="#6f7a8f" stroke-width="1.6"/>
<path d="M4 6 L12 4 L15 10 Z M28 28 L36 25 L38 33 Z" fill="#2b2d42" opacity="0.3"/>
</pattern>
</defs>
)";

}  // namespace coursegen
