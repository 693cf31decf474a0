// The smoothing rows of the Canny detector built for AVX2.
#define PX_CANNY_ROWS_NAMESPACE canny_avx2
#include "filters/edges/canny_smooth_rows.h"
