// The resolution record and its conversion between the unit conventions of
// the formats.
#pragma once

#include <cstdint>

#include "px6/px6_resolution.h"

// Unit conventions understood by ConvertResolution.
enum ResolutionConvention : int32_t {
    kResolutionLibrary = 0,     // 0 none, 1 per inch, 2 per centimetre (1 is the same)
    kResolutionLibraryAlt = 1,
    kResolutionPng = 2,         // 0 no unit, 1 per metre
    kResolutionPerCm = 3,       // 1 per centimetre
    kResolutionPerMetre = 4,    // 1 per metre (BITMAPINFOHEADER)
    kResolutionPerInch = 5,     // input: per inch whatever the unit; output: unit 1 per inch
};

// Converts info in place from one convention to another through pixels per
// metre (or unit-less values). False for a NULL record or an unknown input
// convention (record unchanged) and where the output cannot express a
// unit-less input (records 3 and 4 then hold 0, 0, unit 0); an unknown
// output convention writes nothing and gives true.
bool ConvertResolution(ResolutionInfo* info, int32_t from, int32_t to);
