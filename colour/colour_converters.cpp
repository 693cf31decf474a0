#include "colour/colour_converters.h"

namespace CPXColorConversion {

// The D65 white.
const double kDefaultWhitePoint[3] = {0.950456, 1.0, 1.088754};

// sRGB primaries adapted to the D50 white, and the inverse.
const double kDefaultRgbToXyz[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                                    0.0606169, 0.0139322, 0.0971045, 0.7141733};
const double kDefaultXyzToRgb[9] = {3.1338561, -1.6168667, -0.4906146, -0.9787684, 1.9161415,
                                    0.0334540, 0.0719453,  -0.2289914, 1.4052427};

}  // namespace CPXColorConversion
