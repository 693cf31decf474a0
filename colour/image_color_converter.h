// The image colour converter: one per-pixel converter applied to every pixel
// of an interleaved image, writing a second image, with the rows spread over
// the worker pool. Only the first three samples of each pixel are read and
// written; further channels of the destination (alpha) are left as they are.
//
// The converter type is a template parameter of the members: given the
// abstract CPXColorConverterT<Tin, Tout> the row loop makes one virtual call
// per pixel; given a concrete (final) converter or chain it calls Convert
// directly, with the same results.
#pragma once

#include <windows.h>

#include <cstdint>

#include "colour/colour_converters.h"
#include "core/banding.h"
#include "core/img_buf.h"
#include "core/operation_status.h"
#include "core/worker_pool.h"
#include "px6/px6_errors.h"

namespace CPXColorConversion {

template <typename Tin, typename Tout>
class CPXColorConvertor {
public:
    using Source = CPXImgBufExternConst<Tin>;
    using Destination = CPXImgBufExtern<Tout>;
    using Converter = CPXColorConverterT<Tin, Tout>;

    class imageColorConverterT {
    public:
        // The job record of one band.
        template <typename Conv = Converter>
        struct colorConvertThreadStructT : CPXThreadData {
            const Source* src = nullptr;
            Destination* dst = nullptr;
            uint32_t flags = 0;
            const RECT* band = nullptr;
            const Conv* converter = nullptr;
        };

        // Error PX_ERR_BADARG for a NULL view, data or converter. A 1 x 1
        // source is converted at once on the calling thread; anything else
        // goes to RunThreaded. The destination must have at least the
        // source's width and height and three channels.
        template <typename Conv = Converter>
        static bool Convert(const Source* src, Destination* dst, const Conv* converter, uint32_t flags,
                            OperationStatus& st) {
            if (!src || !dst || !converter || !src->ConstData() || !dst->Data())
                return px::SetError(st, PX_ERR_BADARG);
            if (src->width == 1 && src->height == 1) {
                const Tin* s = src->ConstData();
                Tout* d = dst->Data();
                converter->Convert(s[0], s[1], s[2], &d[0], &d[1], &d[2]);
                return true;
            }
            return RunThreaded(src, dst, converter, flags, st);
        }

        // On the pool in equal row bands, one per job, when the flags allow
        // it and the image has more than five rows per job; otherwise in one
        // band on the calling thread.
        template <typename Conv = Converter>
        static bool RunThreaded(const Source* src, Destination* dst, const Conv* converter, uint32_t flags,
                                OperationStatus& st) {
            const RECT whole{0, 0, static_cast<LONG>(src->width), static_cast<LONG>(src->height)};
            if (!px::WouldUseBands(flags, src->height)) return ConvertRows(src, dst, converter, flags, &whole, st);
            using Job = colorConvertThreadStructT<Conv>;
            const uint32_t code =
                px::RunJobsOnBands<Job>(whole, false, &ThreadProc<Conv>, [&](Job& job, const RECT& band) {
                    job.src = src;
                    job.dst = dst;
                    job.flags = flags;
                    job.band = &band;
                    job.converter = converter;
                });
            return px::SetError(st, code);
        }

        // Converts the rows band->top to band->bottom (every row without a
        // band) over the source's width.
        template <typename Conv = Converter>
        static bool ConvertRows(const Source* src, Destination* dst, const Conv* converter, uint32_t /*flags*/,
                                const RECT* band, OperationStatus& st) {
            const Tin* sData = src->ConstData();
            Tout* dData = dst->Data();
            if (!sData || !dData) return px::SetError(st, PX_ERR_BADARG);
            st.error = 0;
            const uint32_t top = band ? static_cast<uint32_t>(band->top) : 0;
            const uint32_t bottom = band ? static_cast<uint32_t>(band->bottom) : src->height;
            const uint32_t width = src->width;
            const size_t sStep = src->channels, dStep = dst->channels;
            for (uint32_t y = top; y < bottom; ++y) {
                const Tin* s = sData + static_cast<size_t>(src->stride) * y;
                Tout* d = dData + static_cast<size_t>(dst->stride) * y;
                for (uint32_t x = 0; x < width; ++x, s += sStep, d += dStep)
                    converter->Convert(s[0], s[1], s[2], &d[0], &d[1], &d[2]);
            }
            return true;
        }

        // The pool's job procedure; the outcome is the record's result.
        template <typename Conv = Converter>
        static void WINAPI ThreadProc(CPXThreadData* data) {
            px::RunJobBody<colorConvertThreadStructT<Conv>>(data, [](colorConvertThreadStructT<Conv>& job) {
                OperationStatus st;
                ConvertRows(job.src, job.dst, job.converter, job.flags, job.band, st);
                return st.error;
            });
        }
    };
};

// The image converter of a concrete converter or chain, its sample types
// taken from the converter:  ConvertImage(&src, &dst, &chain, flags, st).
template <typename Conv>
bool ConvertImage(const CPXImgBufExternConst<typename Conv::InputType>* src,
                  CPXImgBufExtern<typename Conv::OutputType>* dst, const Conv* converter, uint32_t flags,
                  OperationStatus& st) {
    using Convertor = CPXColorConvertor<typename Conv::InputType, typename Conv::OutputType>;
    return Convertor::imageColorConverterT::template Convert<Conv>(src, dst, converter, flags, st);
}

}  // namespace CPXColorConversion
