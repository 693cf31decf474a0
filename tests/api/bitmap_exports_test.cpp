// Black-box tests of the bitmap-handle exports.
#include <px6.h>

#include <gtest/gtest.h>
