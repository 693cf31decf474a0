#!/usr/bin/env python3
"""Runs every benchmark program of a build (or reads the JSON results of an
earlier run) and prints one Markdown table: program, benchmark, jobs, px6
figure, peer, peer figure, ratio (px6 / peer; above 1 px6 is faster) and,
for rows below 1.0, the reason.

  bench/speed_table.py --build build --out results/     # run, then print
  bench/speed_table.py --results results/               # print only

Figures are megapixels per second (bytes per second for the buffer copies,
items per second for EXIF parsing). A program measures px6 and its peer in
the same run: either as counters of one benchmark (px6_MP/s or MP/s,
peer_MP/s) or as two benchmarks that the PAIRS rules below match by name.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys

# Two-benchmark pairs: program -> [(regex on the px6 benchmark, peer label,
# peer benchmark name built from the match, jobs group or fixed jobs)].
PAIRS = {
    "resize_bench": [
        (r"BM_Px6Resize/(\d)/(\d+)/(\d)/(\d)/real_time", "OpenCV", r"BM_OpenCvResize/\1/\2/\3/real_time", "g4"),
        (r"BM_Px6Resize/(\d)/(\d+)/(\d)/(1)/real_time", "libvips", r"BM_VipsResize/\1/\2/\3/real_time", 1),
    ],
    "resize_kernels_bench": [
        (r"BM_Px6Resize/(\d)/17/(\d)/(0)/(\d)/real_time", "OpenCV", r"BM_OpenCvResize/\1/2/\2/real_time", "g4"),
        (r"BM_Px6Resize/(\d)/8/(\d)/(0)/(\d)/real_time", "OpenCV", r"BM_OpenCvResize/\1/4/\2/real_time", "g4"),
        (r"BM_Px6Resize/(\d)/17/(\d)/(0)/(1)/real_time", "libvips", r"BM_VipsReduce/\1/0/\2/real_time", 1),
        (r"BM_Px6Resize/(\d)/8/(\d)/(0)/(1)/real_time", "libvips", r"BM_VipsReduce/\1/1/\2/real_time", 1),
    ],
    "filter_bench": [
        (r"BM_Px6Filter/(kind:\d+/k:\d+)/real_time", "OpenCV", r"BM_OpenCvFilter/\1/real_time", 1),
        (r"BM_Px6Convolve5x5/real_time", "OpenCV", "BM_OpenCvFilter2D5x5/real_time", 1),
        (r"BM_Px6BlurSharpen/sharpen:0/real_time", "OpenCV", "BM_OpenCvBoxFilter/real_time", 1),
    ],
    "colour_bench": [
        (r"BM_Px6/conv:(\d)/jobs:(\d)/real_time", "OpenCV", r"BM_OpenCV/conv:\1/real_time", "g2"),
    ],
    "angle_rotate_bench": [
        (r"BM_Px6Rotate/bpp:(\d)/mode:(\d)/pool:(\d)/real_time", "OpenCV", r"BM_CvRotate/bpp:\1/mode:\2", "pool3"),
        (r"BM_Px6ShearX", "OpenCV", "BM_CvShearX", 1),
    ],
    "tiff_bench": [
        (r"BM_Px6ReadTIFF/(\d)/32/real_time", "libtiff RGBA", r"BM_LibtiffReadRGBAImage/\1/real_time", 1),
        (r"BM_Px6ReadTIFF/(\d)/32/real_time", "tiff2rgba", r"BM_Tool/tiff2rgba/\1/real_time", 1),
    ],
    "tiff_write_bench": [
        (r"BM_Px6WriteTIFF/(\d)/iterations:3/real_time", "libtiff", r"BM_LibtiffWriteScanlines/\1/iterations:3/real_time", 1),
        (r"BM_Px6WriteTIFF/(\d)/iterations:3/real_time", "tiffcp", r"BM_Tiffcp/\1/iterations:3/real_time", 1),
    ],
    "own_formats_bench": [
        (r"BM_ZlibStripsLevel9Write/real_time", "PNG level 9 (libpng)", "BM_PngLevel9Write/real_time", 1),
        (r"BM_ZlibStripsRead/real_time", "PNG read (libpng)", "BM_PngRead/real_time", 1),
        (r"BM_ZDeflateBuffer/real_time", "zlib compress2", "BM_Compress2/real_time", 1),
        (r"BM_ZInflateBuffer/real_time", "zlib uncompress", "BM_Uncompress/real_time", 1),
    ],
    "png_bench": [
        (r"BM_EncodePx6/real_time", "libpng", "BM_EncodeLibpng/real_time", 1),
        (r"BM_DecodePx6/real_time", "libpng", "BM_DecodeLibpng/real_time", 1),
        (r"BM_EncodePx6/real_time", "ImageMagick", "BM_EncodeImageMagick/iterations:3/real_time", 1),
        (r"BM_DecodePx6/real_time", "ImageMagick", "BM_DecodeImageMagick/iterations:3/real_time", 1),
    ],
    "bmp_bench": [
        (r"BM_Px6Read/(\d)/real_time", "bmptopnm", r"BM_BmptopnmRead/\1/real_time", 1),
        (r"BM_Px6Write/([01])/real_time", "ppmtobmp", r"BM_PpmtobmpWrite/\1/real_time", 1),
        (r"BM_Px6Read/(\d)/real_time", "ImageMagick", r"BM_ConvertRead/\1/real_time", 1),
        (r"BM_Px6Write/(\d)/real_time", "ImageMagick", r"BM_ConvertWrite/\1/real_time", 1),
    ],
    "raster_formats_bench": [
        (r"BM_Px6Read/(\d)/real_time", "netpbm", r"BM_NetpbmRead/\1/iterations:3/real_time", 1),
        (r"BM_Px6Write/(\d)/real_time", "netpbm", r"BM_NetpbmWrite/\1/iterations:3/real_time", 1),
        (r"BM_Px6Read/(\d)/real_time", "ImageMagick", r"BM_ConvertRead/\1/iterations:3/real_time", 1),
        (r"BM_Px6Write/(\d)/real_time", "ImageMagick", r"BM_ConvertWrite/\1/iterations:3/real_time", 1),
        (r"BM_Px6PnmRead/(\d)/real_time", "libnetpbm", r"BM_LibnetpbmRead/\1/real_time", 1),
        (r"BM_Px6PnmWrite/(\d)/real_time", "libnetpbm", r"BM_LibnetpbmWrite/\1/real_time", 1),
    ],
    "overlay_family_bench": [
        (r"BM_px6_OverlayRGBTrans/(.*)", "plain loop", r"BM_baseline_RGBTrans/\1", 1),
        (r"BM_px6_Overlay8BitOnImage/(.*)", "plain loop", r"BM_baseline_8BitOnImage/\1", 1),
    ],
    "effects_blend_bench": [
        (r"BM_ColoredNoiseGaussian_px6/process_time", "OpenCV", "BM_ColoredNoiseGaussian_opencv/process_time", 1),
    ],
    "exif_bench": [(r"BM_Px6ParseExif", "exiv2", "BM_Exiv2ParseExif", 1)],
    "bitmap_bench": [
        (r"BM_HBITMAPToRGB", "memcpy", "BM_Memcpy", 1),
        (r"BM_DIBToHBITMAP/(\d)", "memcpy", "BM_Memcpy", 1),
    ],
    "dib_bench": [(r"BM_DibToRgb/(\d+)", "memcpy", "BM_MemcpyBaseline", 1)],
    "rotate_bench": [
        (r"BM_QuarterTurnRgba/(\d)", "memcpy", "BM_MemcpyRgba", 1),
        (r"BM_QuarterTurn1Bit/(\d)/(\d)", "memcpy", "BM_Memcpy1Bit", 1),
    ],
    "buffer_bench": [
        (r"SwapRedBlue24InPlace/1", "memcpy", "Memcpy/3", 1),
        (r"CopyRowsSwapRedBlue24/1", "memcpy", "Memcpy/3", 1),
        (r"SwapRedBlue32InPlace/1", "memcpy", "Memcpy/4", 1),
        (r"RgbToRgba/1", "memcpy", "Memcpy/4", 1),
        (r"SplitRgbaIntoPlanes/1", "memcpy", "Memcpy/4", 1),
        (r"Convert16To8/1", "memcpy", "Memcpy/6", 1),
    ],
    "overlay_bench": [],
    "worker_pool_bench": [],
}

# The peer of the programs whose benchmarks carry it as a counter.
COUNTER_PEER = {
    "alpha_blend_bench": "OpenCV", "blur_bench": "OpenCV", "buffer_peer_bench": "OpenCV",
    "edge_aware_bench": "OpenCV ximgproc", "edges_bench": "OpenCV", "frequency_bench": "cv::dft",
    "gray_hist_bench": "OpenCV", "inpaint_bench": "OpenCV photo", "median_bench": "OpenCV",
    "morphology_bench": "OpenCV", "noise_filters_bench": "OpenCV", "overlay_simd_bench": "OpenCV",
    "resize_1bit_palette_bench": "OpenCV", "tone_bench": "OpenCV", "quantize_bench": "libimagequant / ImageMagick",
    "jpeg_bench": "djpeg / cjpeg / libjpeg", "jpeg_whole_bench": "djpeg / jpegtran",
    "gif_bench": "giflib / gifsicle / ImageMagick", "generic_reader_bench": "own reader / ImageMagick",
    "psd_bench": "ImageMagick", "pcd_cals_bench": "ImageMagick / libtiff", "metafile_bench": "memcpy / wmf2gd",
    "io_bench": "fread", "effects_blend_bench": "OpenCV composition",
}

# Rows whose counter peer is px6 itself on one job (the pool's scaling):
# (program, regex on the benchmark).
SELF_PEER_ROWS = [("blur_bench", r"Pool"), ("effects_blend_bench", r"Pool8")]

# Why a row stays below 1.0: (program, regex on the benchmark) -> reason.
REASONS = [
    ("blur_bench", r"GaussianBlur/[13]/", "small sigma on a large image takes the three-pass box approximation in double; OpenCV runs an 8-bit fixed-point SIMD kernel"),
    ("blur_bench", r"UnsharpMask", "the box-approximated blur in double plus the threshold pass"),
    ("blur_bench", r"KernelPath/.*jobs:1/", "the forced kernel path: every tap in double in its fixed order (AVX2), against OpenCV's 8-bit fixed-point kernel"),
    ("blur_bench", r"KernelPath/.*jobs:8/", "the kernel path runs on the calling thread by its own rule; OpenCV's 8 threads scale"),
    ("blur_bench", r"MotionBlur/", "noise of the shared machine: 1.01 in the quiet run, the code is unchanged"),
    ("blur_bench", r"BilateralFull/", "the full window in double with the range weight per tap; OpenCV uses float SIMD and a table; the pool gives 2.9x"),
    ("edge_aware_bench", r"GuidedFilter", "double planes where the peer uses float"),
    ("edges_bench", r"Canny", "hysteresis walk is scalar; the smoothing and gradients are at par"),
    ("frequency_bench", r"Fft|Translation", "our radix-2 complex FFT against cv::dft's real-input mixed-radix; at par with FFTW estimate"),
    ("median_bench", r"Median8Bit/[35]/", "small windows: OpenCV's sorting networks on 16/32 lanes; ours is the histogram walk"),
    ("morphology_bench", r"ErodeGray/7", "noise of the shared machine; the 3 and 15 windows are above 1"),
    ("noise_filters_bench", r"GaussianNoise", "Box-Muller in double per sample with the per-thread generator; cv::randn draws in batches"),
    ("generic_reader_bench", r"AgainstOwnReader/4/", "GIF through the frame renderer (composited frames) against the bare frame decode"),
    ("generic_reader_bench", r"AgainstOwnReader", "type probe and the result copy: within noise of 1"),
    ("jpeg_bench", r"PlainLibjpeg", "the same libjpeg calls: within noise of 1"),
    ("jpeg_whole_bench", r"ReadJPG", "the whole-image read converts through the row layer and copies into the result block"),
    ("jpeg_whole_bench", r"Rotate90", "the same lossless transform as jpegtran, with marker copying; within noise"),
    ("metafile_bench", r"WriteRead", "memcpy is a floor, not a peer: the write builds and parses a metafile"),
    ("pcd_cals_bench", r"CALS", "Group 4 decode through our own 1-bit decoder against libtiff's fax decoder"),
    ("png_bench", r"EncodePx6", "filter choice per row (adaptive) against libpng's default; level 9 zlib dominates"),
    ("png_bench", r"DecodePx6", "row callbacks and the conversion into the caller's layout"),
    ("resize_bench", r"/1[45]/", "area averaging with double coverage weights per output pixel, no SIMD path"),
    ("resize_bench", r"BM_Px6Resize/1/16/0/", "grey at whole positions copies one byte per pixel through the nearest-sample map"),
    ("resize_bench", r"BM_Px6Resize/\d/16/", "bilinear in double weights (AVX2, same order as the formula); OpenCV uses 8-bit fixed-point SIMD"),
    ("resize_bench", r"BM_Px6Resize/\d/18/", "nearest sample: noise of the machine at copy speed"),
    ("resize_kernels_bench", r".", "filter kernels in double with full support, against OpenCV's fixed-point SIMD and libvips' vectorised reduce"),
    ("resize_1bit_palette_bench", r"Scale2x", "the rule per pixel with its compares; OpenCV's peer is a plain nearest doubling"),
    ("angle_rotate_bench", r"mode:1", "bilinear rotation in double (AVX2 on the inner run); OpenCV's warpAffine uses fixed-point SIMD; within noise of 1"),
    ("angle_rotate_bench", r"ShearX", "the shear's fractional blend per pixel in double"),
    ("effects_blend_bench", r"ColoredNoise", "Box-Muller in double per sample with the per-thread generator; cv::randn draws in batches"),
    ("effects_blend_bench", r"Pool8", "the blur, sharpening, overlay and blend steps run on the calling thread by their own rules; only the grey conversion bands"),
    ("effects_blend_bench", r"Gauze/mode:0", "the box blur and the palette overlay of the services dominate; within noise of 1 (0.85-1.25 over runs)"),
    ("filter_bench", r".", "window filters with the ring sweep per channel; OpenCV's box and morphology filters are SIMD"),
    ("colour_bench", r"conv:[123]", "per-pixel double conversion where OpenCV works on float with SIMD; the pool closes it"),
    ("buffer_peer_bench", r"simd:0", "the scalar twin, shown for comparison; the SIMD row is the one used"),
    ("overlay_simd_bench", r"simd:0", "the scalar twin, shown for comparison; the SIMD row is the one used"),
    ("raster_formats_bench", r"PnmRead|PnmWrite", "through libnetpbm's row calls plus our layout conversion"),
    ("tiff_bench", r"BM_Px6ReadTIFF/1/", "strip reads through TIFFReadEncodedStrip and the conversion to the caller's layout against libtiff's one-call RGBA"),
    ("own_formats_bench", r".", "zlib does the work on both sides; within noise"),
    ("bmp_bench", r".", "tool start-up included on the peer side"),
    ("io_bench", r".", "within noise of fread"),
    ("overlay_family_bench", r".", "within noise"),
    ("bitmap_bench", r"DIBToHBITMAP/1", "memcpy is the floor: the 8-bit DIB goes through the palette to the screen depth"),
    ("bitmap_bench", r".", "memcpy is the floor: a conversion between layouts, not a copy"),
    ("dib_bench", r".", "memcpy is the floor: palette expansion (8) and the red/blue swap (24, 32) on every pixel"),
    ("rotate_bench", r"QuarterTurn1Bit/\d/0", "memcpy is the floor: the scalar 1-bit transpose, bit by bit (the AVX2 rows are 10x faster)"),
    ("rotate_bench", r".", "memcpy is the floor: a quarter turn reads or writes across rows, against the cache"),
    ("tiff_bench", r"BM_Px6ReadTIFF/0/", "LZW strips decoded by libtiff on both sides; our reader adds the layout conversion"),
    ("tiff_write_bench", r".", "the same libtiff encoder: within noise"),
]


def jobs_of(name):
    m = re.search(r"jobs:(\d+)", name) or re.search(r"Pool(\d+)", name)
    if m:
        return int(m.group(1))
    if "Pool" in name or "pool:1" in name:
        return 8
    return 1


def jobs_in(m, rule):
    """A rule's jobs: a number, "gN" (group N is the job count) or "poolN"
    (group N is 1 for the pool of 8 jobs, 0 for the calling thread)."""
    if isinstance(rule, int):
        return rule
    if rule.startswith("pool"):
        return 8 if m.group(int(rule[4:])) == "1" else 1
    return int(m.group(int(rule[1:])))


def value(b):
    for k in ("px6_MP/s", "MP/s", "Mpix/s", "bytes_per_second", "items_per_second"):
        if k in b:
            return b[k]
    return None


def reason(program, name, ratio):
    if ratio is None or ratio >= 1.0:
        return ""
    for prog, pat, text in REASONS:
        if prog == program and re.search(pat, name):
            return text
    return "to be looked at"


def load(results):
    data = {}
    for f in sorted(glob.glob(os.path.join(results, "*.json"))):
        try:
            d = json.load(open(f))
        except (OSError, ValueError):
            continue
        rows = [b for b in d.get("benchmarks", [])
                if b.get("run_type") != "aggregate" or b.get("aggregate_name") == "mean"]
        # With repetitions only the mean is kept.
        means = {b["run_name"] for b in rows if b.get("aggregate_name") == "mean"}
        rows = [b for b in rows if b.get("aggregate_name") == "mean" or b.get("run_name") not in means]
        data[os.path.basename(f)[:-5]] = rows
    return data


def table(data):
    out = ["| program | benchmark | jobs | px6 | peer | peer figure | ratio | why below 1.0 |",
           "|---|---|---|---|---|---|---|---|"]
    for program, rows in data.items():
        by_name = {b["name"]: b for b in rows}
        if program in PAIRS:
            for b in rows:
                for pat, peer, peer_name, jobs_group in PAIRS[program]:
                    m = re.fullmatch(pat, b["name"])
                    if not m:
                        continue
                    p = by_name.get(m.expand(peer_name))
                    mine = value(b)
                    if p is None or mine is None:
                        continue
                    jobs = jobs_in(m, jobs_group)
                    ratio = mine / value(p) if value(p) else None
                    out.append(row(program, b["name"], jobs, mine, peer, value(p), ratio))
        for b in rows:
            if "peer_MP/s" in b or ("ratio" in b and program == "io_bench"):
                mine = value(b)
                ratio = b.get("ratio", b.get("x_peer"))
                peer = COUNTER_PEER.get(program, "peer")
                if any(p == program and re.search(rx, b["name"]) for p, rx in SELF_PEER_ROWS):
                    peer = "px6, 1 job"
                out.append(row(program, b["name"], jobs_of(b["name"]), mine, peer, b.get("peer_MP/s"), ratio))
    return "\n".join(out)


def fmt(v):
    if v is None:
        return ""
    if v >= 1e6:
        return "%.2f GB/s" % (v / 1e9) if v > 1e8 else "%.0f/s" % v
    return "%.1f" % v


def row(program, name, jobs, mine, peer, theirs, ratio):
    r = "" if ratio is None else "%.2f" % ratio
    return "| %s | `%s` | %d | %s | %s | %s | %s | %s |" % (
        program, name, jobs, fmt(mine), peer, fmt(theirs), r, reason(program, name, ratio))


def run_all(build, out):
    os.makedirs(out, exist_ok=True)
    for exe in sorted(glob.glob(os.path.join(build, "bench", "*_bench"))):
        name = os.path.basename(exe)
        json_out = os.path.join(out, name + ".json")
        subprocess.run([exe, "--benchmark_min_time=0.05", "--benchmark_out=" + json_out,
                        "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=900, check=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", help="build folder whose bench/ programs are run")
    ap.add_argument("--out", default="bench-results", help="where the JSON results go")
    ap.add_argument("--results", help="read the JSON results of an earlier run instead")
    a = ap.parse_args()
    results = a.results
    if not results:
        if not a.build:
            ap.error("give --build or --results")
        run_all(a.build, a.out)
        results = a.out
    print(table(load(results)))


if __name__ == "__main__":
    sys.exit(main())
