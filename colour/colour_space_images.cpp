/*
 * Converts whole images by choosing at run time, from the flags and an enum, one statically typed
 * pixel converter or a chain of two or three, and handing it with typed views of the caller's
 * buffers to ConvertImage. Every path ends in Run, mostly through Run3, which takes the sample
 * types from the converter, so untyped buffers must really hold what the flags name. Paths between
 * RGB and the XYZ family first build their RGB stage in WithRgbToXyz or WithXyzToRgb, which call
 * back with it. Nothing is kept between calls: converters are locals or temporaries passed by
 * address, valid only until ConvertImage returns.
 */
#include "colour/colour_space_images.h"

#include "colour/colour_converters.h"
#include "colour/image_color_converter.h"
#include "core/img_buf.h"
#include "core/sample_type.h"
#include "px6/px6_errors.h"

using namespace CPXColorConversion;

namespace px {

namespace {

// Tested only by the HSL functions and the Lch cases. For a Lab or Luv target the enum alone
// decides and this bit has no say in the choice.
constexpr uint32_t kAlternateSpace = 0x1u;  // HSV for HSL, Luv for Lab

// Views over the caller's buffers of the converter's sample types, then the
// image converter.
template <typename Conv>
bool Run(const void* src, uint32_t width, uint32_t height, uint32_t srcChannels, uint32_t srcStride, void* dst,
         uint32_t dstChannels, uint32_t dstStride, const Conv& converter, uint32_t flags, OperationStatus& st) {
    using Tin = typename Conv::InputType;
    using Tout = typename Conv::OutputType;
    // The casts trust the caller: the converter's types fix how the memory is read and written.
    // Strides count samples, so tightly packed rows of 100 three-channel pixels have stride 300
    // for bytes and doubles alike.
    const auto source = MakeConstView(static_cast<const Tin*>(src), width, height, srcChannels, srcStride);
    auto destination = MakeView(static_cast<Tout*>(dst), width, height, dstChannels, dstStride);
    return ConvertImage(&source, &destination, &converter, flags, st);
}

// A converter or chain built in the argument list lives until the caller's full return expression
// ends, so callers may pass temporaries here.
template <typename Conv>
bool Run3(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst, uint32_t dstStride,
          const Conv& converter, uint32_t flags, OperationStatus& st) {
    return Run(src, width, height, 3, srcStride, dst, 3, dstStride, converter, flags, st);
}

// The 16-bit forms of HSL and HSV.
constexpr double kHueToWord = 100.0, kFractionToWord = 10000.0, kValueToWord = 257.0;

// RGB (bytes or 16-bit by the flags) to XYZ, then next(toXyz).
template <typename Next>
auto WithRgbToXyz(uint32_t flags, const double* matrix, int32_t companding, double gamma, Next&& next) {
    // Only kSampleU16 selects 16-bit RGB; any other sample type, kSampleF32 included, is taken as
    // bytes. Because the return type is deduced, next must return the same type for both
    // converters.
    if ((flags & kSampleTypeMask) == kSampleU16) {
        const Conv_RGB_u16_To_XYZ_dbl toXyz(matrix, companding, gamma);
        return next(toXyz);
    }
    // This local is gone once next returns, so next has to run the whole conversion and must not
    // keep the reference.
    const Conv_RGB_u8_To_XYZ_dbl toXyz(matrix, companding, gamma);
    return next(toXyz);
}

// The mirror of WithRgbToXyz: the sample type now describes the destination, and the converter
// handed to next is the last stage of the caller's chain, not the first.
template <typename Next>
auto WithXyzToRgb(uint32_t flags, const double* matrix, int32_t companding, double gamma, Next&& next) {
    if ((flags & kSampleTypeMask) == kSampleU16) {
        const Conv_XYZ_dbl_To_RGB_u16 toRgb(matrix, companding, gamma);
        return next(toRgb);
    }
    const Conv_XYZ_dbl_To_RGB_u8 toRgb(matrix, companding, gamma);
    return next(toRgb);
}

}  // namespace

// The source is bytes in every case; the sample type bits describe only the destination.
bool RgbToHslImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    // The third channel's factor is a parameter because L is a fraction while V runs to 255; hue
    // and saturation scale alike in both spaces.
    auto run = [&](const auto& toSpace, double thirdFactor) {
        switch (flags & kSampleTypeMask) {
            case kSampleF32: {
                const Conv_Dbl_to_flt cast;
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toSpace, &cast), flags, st);
            }
            case kSampleU16: {
                // The factors keep results within 16 bits: a hue of 360 gives 36000, a fraction of
                // 1 gives 10000, and a V of 255 gives 255 * 257 = 65535, exactly the largest word.
                const Conv_Scale_dbl_to_u16 scale(kHueToWord, kFractionToWord, thirdFactor);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toSpace, &scale), flags, st);
            }
            default: return Run3(src, width, height, srcStride, dst, dstStride, toSpace, flags, st);
        }
    };
    if (flags & kAlternateSpace) return run(Conv_RGB_byte_To_HSV_dbl(), kValueToWord);
    return run(Conv_RGB_byte_To_HSL_dbl(), kFractionToWord);
}

// Here the sample type describes the source, so the cast or scale runs before the colour stage
// instead of after it.
bool HslToRgbImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    auto run = [&](const auto& toRgb, double thirdFactor) {
        switch (flags & kSampleTypeMask) {
            case kSampleF32: {
                const Conv_Flt_to_dbl cast;
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&cast, &toRgb), flags, st);
            }
            case kSampleU16: {
                // Reciprocals of the forward factors: a stored 12000 becomes 120 degrees and a
                // stored V of 65535 becomes 255. Changing a factor in one direction only would
                // break the round trip.
                const Conv_Scale_u16_to_dbl scale(1.0 / kHueToWord, 1.0 / kFractionToWord, thirdFactor);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&scale, &toRgb), flags, st);
            }
            default: return Run3(src, width, height, srcStride, dst, dstStride, toRgb, flags, st);
        }
    };
    if (flags & kAlternateSpace) return run(Conv_HSV_dbl_To_RGB_byte(), 1.0 / kValueToWord);
    return run(Conv_HSL_dbl_To_RGB_byte(), 1.0 / kFractionToWord);
}

bool RgbToYccImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    // There is no 16-bit form: every sample type but kSampleF32, kSampleU16 included, writes
    // doubles, and dst must have room for them.
    if ((flags & kSampleTypeMask) == kSampleF32)
        return Run3(src, width, height, srcStride, dst, dstStride, Conv_RGB_u8_To_YCC_flt(), flags, st);
    return Run3(src, width, height, srcStride, dst, dstStride, Conv_RGB_u8_To_YCC_dbl(), flags, st);
}

bool YccToRgbImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                   uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    // The same rule for the source: without kSampleF32 it is read as doubles.
    if ((flags & kSampleTypeMask) == kSampleF32)
        return Run3(src, width, height, srcStride, dst, dstStride, Conv_YCC_flt_To_RGB_u8(), flags, st);
    return Run3(src, width, height, srcStride, dst, dstStride, Conv_YCC_dbl_To_RGB_u8(), flags, st);
}

bool RgbToXyzImage(const void* src, uint32_t width, uint32_t height, uint32_t srcChannels, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* matrix, int32_t companding, double gamma,
                   uint32_t flags, OperationStatus& st) {
    // The converters read three samples of every pixel.
    if (srcChannels < 3) return SetError(st, PX_ERR_BADARG);
    // The source keeps its own channel count, so a four-channel image can be read directly, while
    // the destination always has three.
    return WithRgbToXyz(flags, matrix, companding, gamma, [&](const auto& toXyz) {
        return Run(src, width, height, srcChannels, srcStride, dst, 3, dstStride, toXyz, flags, st);
    });
}

bool XyzToRgbImage(const double* src, uint32_t width, uint32_t height, uint32_t srcStride, void* dst,
                   uint32_t dstChannels, uint32_t dstStride, const double* matrix, int32_t companding, double gamma,
                   uint32_t flags, OperationStatus& st) {
    // The converters write three samples per pixel; with fewer channels the last pixel of a row
    // would be written past its end. Testing first leaves dst unchanged.
    if (dstChannels < 3) return SetError(st, PX_ERR_BADARG);
    return WithXyzToRgb(flags, matrix, companding, gamma, [&](const auto& toRgb) {
        return Run(src, width, height, 3, srcStride, dst, dstChannels, dstStride, toRgb, flags, st);
    });
}

bool XyzToCieImage(CieSpace space, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, uint32_t flags, OperationStatus& st) {
    // Both buffers are doubles, so the sample type bits choose nothing here. Any space other than
    // Luv is handled as Lab.
    if (space == CieSpace::Luv)
        return Run3(src, width, height, srcStride, dst, dstStride, Conv_XYZ_dbl_To_Luv_dbl(whitePoint), flags, st);
    return Run3(src, width, height, srcStride, dst, dstStride, Conv_XYZ_dbl_To_Lab_dbl(whitePoint), flags, st);
}

bool CieToXyzImage(CieSpace space, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, uint32_t flags, OperationStatus& st) {
    if (space == CieSpace::Luv)
        return Run3(src, width, height, srcStride, dst, dstStride, Conv_Luv_dbl_To_XYZ_dbl(whitePoint), flags, st);
    return Run3(src, width, height, srcStride, dst, dstStride, Conv_Lab_dbl_To_XYZ_dbl(whitePoint), flags, st);
}

bool LchImage(bool toPolar, const double* src, uint32_t width, uint32_t height, uint32_t srcStride, double* dst,
              uint32_t dstStride, uint32_t flags, OperationStatus& st) {
    // The Lab and Luv forms are the same conversion.
    if (toPolar) return Run3(src, width, height, srcStride, dst, dstStride, Conv_Lab_dbl_To_LCH_dbl(), flags, st);
    // LCH data does not record whether it came from Lab or Luv; the caller has to remember which
    // one this result is.
    return Run3(src, width, height, srcStride, dst, dstStride, Conv_LCH_dbl_To_Lab_dbl(), flags, st);
}

bool RgbToCieImage(RgbCieTarget target, const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   double* dst, uint32_t dstStride, const double* whitePoint, const double* matrix,
                   int32_t companding, double gamma, uint32_t flags, OperationStatus& st) {
    // The RGB stage is chosen outside and the CIE stage inside, so each of the two RGB sample
    // types is compiled with four paths: Luv, Lab, and LCH through either.
    return WithRgbToXyz(flags, matrix, companding, gamma, [&](const auto& toXyz) {
        switch (target) {
            case RgbCieTarget::Luv: {
                const Conv_XYZ_dbl_To_Luv_dbl toLuv(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toXyz, &toLuv), flags, st);
            }
            case RgbCieTarget::Lch: {
                const Conv_Lab_dbl_To_LCH_dbl toLch;
                // The polar stage accepts Luv values as readily as Lab ones, so only the middle
                // stage differs between the two branches.
                if (flags & kAlternateSpace) {
                    const Conv_XYZ_dbl_To_Luv_dbl toLuv(whitePoint);
                    return Run3(src, width, height, srcStride, dst, dstStride, MakeChain3(&toXyz, &toLuv, &toLch),
                                flags, st);
                }
                const Conv_XYZ_dbl_To_Lab_dbl toLab(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain3(&toXyz, &toLab, &toLch),
                            flags, st);
            }
            default: {
                const Conv_XYZ_dbl_To_Lab_dbl toLab(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toXyz, &toLab), flags, st);
            }
        }
    });
}

bool CieToRgbImage(RgbCieTarget source, const double* src, uint32_t width, uint32_t height, uint32_t srcStride,
                   void* dst, uint32_t dstStride, const double* whitePoint, const double* matrix,
                   int32_t companding, double gamma, uint32_t flags, OperationStatus& st) {
    // The RGB stage is built first but runs last, since the chains below list their stages in
    // running order.
    return WithXyzToRgb(flags, matrix, companding, gamma, [&](const auto& toRgb) {
        switch (source) {
            case RgbCieTarget::Luv: {
                const Conv_Luv_dbl_To_XYZ_dbl toXyz(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toXyz, &toRgb), flags, st);
            }
            case RgbCieTarget::Lch: {
                const Conv_LCH_dbl_To_Lab_dbl fromLch;
                // This bit must match the one used to make the LCH image. A mismatch raises no
                // error here: the values are simply read as the other space and give different
                // colours.
                if (flags & kAlternateSpace) {
                    const Conv_Luv_dbl_To_XYZ_dbl toXyz(whitePoint);
                    return Run3(src, width, height, srcStride, dst, dstStride, MakeChain3(&fromLch, &toXyz, &toRgb),
                                flags, st);
                }
                const Conv_Lab_dbl_To_XYZ_dbl toXyz(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain3(&fromLch, &toXyz, &toRgb),
                            flags, st);
            }
            default: {
                const Conv_Lab_dbl_To_XYZ_dbl toXyz(whitePoint);
                return Run3(src, width, height, srcStride, dst, dstStride, MakeChain2(&toXyz, &toRgb), flags, st);
            }
        }
    });
}

}  // namespace px
