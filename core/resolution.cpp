/*
 * Converts a resolution record in two steps: the input convention is brought to pixels per metre
 * or unit-less values, then written out in the target convention. Both switches meet in one
 * intermediate record, so a new convention needs one case in each.
 */
#include "core/resolution.h"

#include <cmath>

namespace {

constexpr double kInchesPerCm = 0.39370079;

// A resolution in pixels per metre (metric) or as unit-less values.
struct InternalResolution {
    double x = 0;
    double y = 0;
    bool metric = false;
};

// Per inch to whole pixels per centimetre (truncated), then per metre.
InternalResolution FromPerInch(double x, double y) {
    // Truncating makes the trip lossy: 300 per inch is 118.11 per centimetre, kept as 118 and
    // stored as 11800 per metre, which converts back to about 299.72 per inch.
    return {std::trunc(x * kInchesPerCm) * 100.0, std::trunc(y * kInchesPerCm) * 100.0, true};
}

}  // namespace

bool ConvertResolution(ResolutionInfo* info, int32_t from, int32_t to) {
    if (!info || from < 0 || from > 5) return false;
    // Starts as 0, 0 without a unit, and stays so when the input's unit is not one its convention
    // handles, such as unit 3 in convention 0.
    InternalResolution r;
    const uint32_t unit = info->unit;
    switch (from) {
        case 0:
        case 1:
            if (unit == 0) r = {info->x, info->y, false};
            else if (unit == 1) r = FromPerInch(info->x, info->y);
            else if (unit == 2) r = {info->x * 100.0, info->y * 100.0, true};
            break;
        case 2:
            // Any unit other than 1 keeps its numbers but counts as unit-less.
            r = {info->x, info->y, unit == 1};
            break;
        case 3:
            if (unit == 1) r = {info->x * 100.0, info->y * 100.0, true};
            break;
        case 4:
            if (unit == 1) r = {info->x, info->y, true};
            break;
        default:  // 5
            r = FromPerInch(info->x, info->y);
            break;
    }
    switch (to) {
        case 0:
        case 1:
            if (r.metric) *info = {r.x / 100.0 / kInchesPerCm, r.y / 100.0 / kInchesPerCm, 1};
            else *info = {r.x, r.y, 0};
            return true;
        case 2:
            *info = {r.x, r.y, r.metric ? 1u : 0u};
            return true;
        case 3:
            if (!r.metric) {
                *info = {0, 0, 0};
                return false;
            }
            *info = {r.x / 100.0, r.y / 100.0, 1};
            return true;
        case 4:
            if (!r.metric) {
                *info = {0, 0, 0};
                return false;
            }
            *info = {r.x, r.y, 1};
            return true;
        case 5:
            *info = {r.x / 100.0 / kInchesPerCm, r.y / 100.0 / kInchesPerCm, 1};
            return true;
        default:
            return true;
    }
}
